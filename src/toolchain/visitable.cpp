/*
 * Gives nodes and visitors their defaults: Accept makes one Visit call and does not itself ask
 * CanVisit or descend into children.
 */
#include "toolchain/visitable.h"

namespace toolchain {

QL_DEFINE_CLASS(TVisitable, classlib::TObject)
QL_DEFINE_CLASS(TSimpleVisitor, classlib::TObject)

void TVisitable::Accept(TSimpleVisitor& visitor) { visitor.Visit(*this); }

void TVisitable::Print(classlib::TStrings&) {}

bool TSimpleVisitor::CanVisit(TVisitable&) { return true; }

void TSimpleVisitor::Visit(TVisitable&) {}

void TSimpleVisitor::EnterChildren() { ++Depth; }

void TSimpleVisitor::LeaveChildren() {
  // An unmatched leave keeps Depth at zero.
  if (Depth > 0) --Depth;
}

}  // namespace toolchain
