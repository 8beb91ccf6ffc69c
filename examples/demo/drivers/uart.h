/*
 * Blocking text output; without uart_init first, uart_put_char spins forever.
 */
#ifndef UART_H
#define UART_H

void uart_init(void);
void uart_put_char(char c);
void uart_put_string(const char *s);
void uart_put_unsigned(unsigned int value);

#endif
