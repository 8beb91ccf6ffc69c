/*
 * Declares helper() and passes config.h on to whoever includes it.
 */
#ifndef UTIL_H
#define UTIL_H
#include "config.h"
int helper(void);
#endif
