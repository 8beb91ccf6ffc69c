/*
 * Prints the number helper() returns, 8 here, and a newline.
 */
#include <stdio.h>
#include "util.h"

int main(void) { printf("%d\n", helper()); return 0; }
