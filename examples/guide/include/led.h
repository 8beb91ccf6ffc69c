/* The board's LED, on the pin the project's options name (LED_PIN). */
#ifndef LED_H
#define LED_H

void led_set(int on);
const char *led_wiring(void);

#endif
