/* Tick timer: counts down from its reload value; a tick is one pass through zero. */
#include "drivers/timer.h"
#include "include/board.h"

timer_regs_t TIMER0;

static unsigned int ticks;

void timer_init(unsigned int reload) {
  TIMER0.reload = reload;
  TIMER0.count = reload;
  ticks = 0;
}

unsigned int timer_wait_tick(void) {
  /* On the board the hardware counts; here the loop does. */
  while (TIMER0.count > 0) TIMER0.count--;
  TIMER0.count = TIMER0.reload;
  return ++ticks;
}
