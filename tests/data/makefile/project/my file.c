/*
 * Defines helper(), which takes no arguments and returns 1.
 */
#include "main.h"
int helper(void) { return 1; }
