/*
 * Averages samples held in a ring; filter_reset must precede filter_add.
 */
#include "src/filter.h"

void filter_reset(filter_t *f) {
  f->count = 0;
  f->next = 0;
}

unsigned int filter_add(filter_t *f, unsigned int sample) {
  unsigned int sum = 0;
  unsigned int i;
  f->window[f->next] = sample;
  f->next = (f->next + 1) % 4;
  if (f->count < 4) f->count++;
  /* Only filled slots count: samples 10 and 20 give 15. */
  for (i = 0; i < f->count; i++) sum += f->window[i];
  return sum / f->count;
}
