/* Holds the number that helper() in src/util.c returns. */
#define CLOCK_MHZ 8
