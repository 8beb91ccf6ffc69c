/*
 * The sensor's test signal: one period of the wave the simulated sensor reads, as 16-bit samples,
 * and the number of samples. Only data directives, so the same file assembles for any target.
 */
        .section .rodata
        .globl  sensor_wave
        .globl  sensor_wave_length
        .balign 4
sensor_wave_length:
        .4byte  8
sensor_wave:
        .2byte  512, 590, 650, 620, 540, 470, 430, 460
