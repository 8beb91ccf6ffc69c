#pragma once
// Accelerator stripping and the natural-order comparison. No Qt here.

#include <string>

namespace controls {

// Removes accelerator markers ("&" before a character; "&&" stands for a literal "&") and answers the 1-based
// position of the last marked character in the stripped text, 0 when nothing is marked (a trailing single
// "&" marks nothing).
int StripAccelerator(const std::string& source, std::string& dest);
int StripAcceleratorW(const std::u16string& source, std::u16string& dest);
int StripAcceleratorInPlaceW(std::u16string& text);

// A string is a number when (the empty string reading as 0) it starts with a digit, "." or a sign and converts
// whole as a decimal floating-point number.
bool IsNaturalNumber(const std::string& s, double* value = nullptr);

// -1, 0 or 1: numbers by value; mixed texts chunk by chunk (digit runs against digit runs, blanks ignored);
// everything else case-insensitively.
int CompareNatural(const std::string& a, const std::string& b);

}  // namespace controls
