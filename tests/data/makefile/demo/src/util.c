/*
 * Returns CLOCK_MHZ, which arrives through util.h's include of config.h.
 */
#include "util.h"

int helper(void) { return CLOCK_MHZ; }
