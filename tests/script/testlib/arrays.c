/* Array-taking functions for the external-procedure tests. The layouts are those the engine hands over:
   an open array as (elements, high index); a dynamic array as the first element's address with the count
   in the eight bytes before it; an array of const as sixteen-byte cells, kind at offset 8. */
#include <stdint.h>
#include <string.h>

struct ConstCell {
  union {
    int32_t integer;
    uint8_t boolean;
    long double* extended;
    int64_t* currency;
    int64_t* int64;
    const char* text;
    void* pointer;
  } value;
  uint8_t kind;
};

int SumInts(const int32_t* items, int32_t high) {
  int sum = 0;
  for (int32_t i = 0; i <= high; ++i) sum += items[i];
  return sum;
}

double SumDoubles(const double* items, int32_t high) {
  double sum = 0;
  for (int32_t i = 0; i <= high; ++i) sum += items[i];
  return sum;
}

int32_t HighOf(const void* items, int32_t high) {
  (void)items;
  return high;
}

int TotalLength(const char* const* items, int32_t high) {
  int n = 0;
  for (int32_t i = 0; i <= high; ++i) n += (int)strlen(items[i]);
  return n;
}

void Squares(int32_t* items, int32_t high) {
  for (int32_t i = 0; i <= high; ++i) items[i] *= items[i];
}

int64_t DynCount(const int32_t* items) { return items ? ((const int64_t*)items)[-1] : -1; }

int DynSum(const int32_t* items) {
  int sum = 0;
  int64_t n = DynCount(items);
  for (int64_t i = 0; i < n; ++i) sum += items[i];
  return sum;
}

void DynNegate(int32_t* items) {
  int64_t n = DynCount(items);
  for (int64_t i = 0; i < n; ++i) items[i] = -items[i];
}

/* Integers, Booleans (as 1), extended values, currency (in units), 64-bit integers and text lengths. */
double ConstSum(const struct ConstCell* cells, int32_t high) {
  double sum = 0;
  for (int32_t i = 0; i <= high; ++i) {
    const struct ConstCell* c = &cells[i];
    switch (c->kind) {
      case 0: sum += c->value.integer; break;
      case 1: sum += c->value.boolean; break;
      case 3: sum += (double)*c->value.extended; break;
      case 11: sum += (double)strlen(c->value.text); break;
      case 12: sum += (double)*c->value.currency / 10000.0; break;
      case 16: sum += (double)*c->value.int64; break;
      default: break;
    }
  }
  return sum;
}

int ConstKind(const struct ConstCell* cells, int32_t high, int32_t index) {
  return index < 0 || index > high ? -1 : cells[index].kind;
}
