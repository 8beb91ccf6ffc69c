/* Blinks the LED as often as the project's options say (BLINKS). */
#include <stdio.h>

#include "led.h"

int main(void) {
#ifdef VERSION
  /* A define whose value is text: a C string, joined to the one before it. */
  puts("blink version " VERSION);
#endif
  printf("blink: LED on pin %d, %s\n", LED_PIN, led_wiring());
  for (int i = 0; i < BLINKS; ++i) {
    led_set(1);
    led_set(0);
  }
  return 0;
}
