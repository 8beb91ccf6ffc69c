/* Functions that the external-procedure tests call from scripts. */
#include <string.h>

int AddInts(int a, int b) { return a + b; }
double Half(double x) { return x / 2.0; }
int TextLength(const char* s) { return s ? (int)strlen(s) : -1; }
void Twice(int* value) { *value *= 2; }
