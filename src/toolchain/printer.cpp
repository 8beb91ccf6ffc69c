/*
 * Collects output text as a list of lines, where a write either adds a line or extends the last
 * one.
 */
#include "toolchain/printer.h"

namespace toolchain {

QL_DEFINE_CLASS(TPrinter, classlib::TObject)

TPrinter::TPrinter() : FLines(std::make_unique<classlib::TStringList>()) {}

void TPrinter::WriteLine(const std::string& text) { FLines->Add(text); }

void TPrinter::Write(const std::string& text) {
  int n = FLines->Count();
  if (n == 0)
    FLines->Add(text);
  else
    FLines->Put(n - 1, FLines->Get(n - 1) + text);
}

}  // namespace toolchain
