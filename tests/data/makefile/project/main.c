/*
 * Includes the project's headers and returns 0 without using them.
 */
#include "main.h"
#include "fx_runtime.h"
#include <string.h>
#include "drivers/peripheral_registers.h"
#include "drivers/board definitions.h"

int main(void) { return 0; }
