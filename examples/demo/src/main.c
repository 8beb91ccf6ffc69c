/* The demo firmware: samples the sensor on every timer tick, filters the samples and reports them. */
#include "drivers/timer.h"
#include "drivers/uart.h"
#include "include/board.h"
#include "src/filter.h"

/* The sensor's test signal, from the assembler file. */
extern const unsigned short sensor_wave[];
extern const unsigned int sensor_wave_length;

static unsigned int read_sensor(unsigned int tick) {
  return sensor_wave[(tick - 1) % sensor_wave_length];
}

int main(void) {
  filter_t filter;
  unsigned int total = 0;
  unsigned int tick = 0;

  uart_init();
  timer_init(1000);
  filter_reset(&filter);

  uart_put_string("demo: board " BOARD_NAME " firmware " FIRMWARE_VERSION "\n");
  while (tick < SAMPLE_COUNT) {
    unsigned int sample, filtered;
    tick = timer_wait_tick();
    sample = read_sensor(tick);
    filtered = filter_add(&filter, sample);
    total += sample;
    uart_put_string("tick ");
    uart_put_unsigned(tick);
    uart_put_string(": sample ");
    uart_put_unsigned(sample);
    uart_put_string(" filtered ");
    uart_put_unsigned(filtered);
    uart_put_string("\n");
  }
  uart_put_string("demo: ");
  uart_put_unsigned(SAMPLE_COUNT);
  uart_put_string(" samples, average ");
  uart_put_unsigned(total / SAMPLE_COUNT);
  uart_put_string("\n");
  return 0;
}
