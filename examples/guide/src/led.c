/* The LED driver. Its own options add LED_ACTIVE_LOW: on this board the pin is low when the LED is lit. */
#include <stdio.h>

#include "led.h"

#ifdef LED_ACTIVE_LOW
#define LEVEL_ON 0
#else
#define LEVEL_ON 1
#endif

void led_set(int on) { printf("pin %d %s\n", LED_PIN, on == LEVEL_ON ? "high" : "low"); }

const char *led_wiring(void) { return LEVEL_ON ? "active high" : "active low"; }
