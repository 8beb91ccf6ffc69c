#ifndef TIMER_H
#define TIMER_H

void timer_init(unsigned int reload);
/* Waits for the next tick and answers its number, counted from 1. */
unsigned int timer_wait_tick(void);

#endif
