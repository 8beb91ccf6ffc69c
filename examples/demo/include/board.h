/* The demo board: a sensor sampled on a timer tick, results sent over a UART. */
#ifndef BOARD_H
#define BOARD_H

#define BOARD_NAME "ZX-100"
#define FIRMWARE_VERSION "1.2"

/* Samples taken before the firmware reports and stops. */
#define SAMPLE_COUNT 8

/* Peripheral registers as the drivers see them; on the host they are plain memory. */
typedef struct {
  volatile unsigned int data;
  volatile unsigned int status;
} uart_regs_t;

typedef struct {
  volatile unsigned int count;
  volatile unsigned int reload;
} timer_regs_t;

extern uart_regs_t UART0;
extern timer_regs_t TIMER0;

#endif
