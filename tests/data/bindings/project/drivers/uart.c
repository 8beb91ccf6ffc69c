/* An empty function: calling it does nothing and returns nothing. */
void uart(void) {}
