#ifndef FILTER_H
#define FILTER_H

/* A moving average over the last four samples. */
typedef struct {
  unsigned int window[4];
  unsigned int count;
  unsigned int next;
} filter_t;

void filter_reset(filter_t *f);
unsigned int filter_add(filter_t *f, unsigned int sample);

#endif
