/* UART driver. Every byte written to the data register goes out; on the host it goes to standard output. */
#include <stdio.h>

#include "drivers/uart.h"
#include "include/board.h"

uart_regs_t UART0;

#define UART_READY 1u

void uart_init(void) { UART0.status = UART_READY; }

void uart_put_char(char c) {
  while (!(UART0.status & UART_READY)) {
  }
  UART0.data = (unsigned char)c;
  putchar((int)UART0.data);
}

void uart_put_string(const char *s) {
  while (*s) uart_put_char(*s++);
}

void uart_put_unsigned(unsigned int value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = (char)('0' + value % 10u);
    value /= 10u;
  } while (value);
  while (n) uart_put_char(digits[--n]);
}
