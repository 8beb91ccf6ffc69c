/*
 * Builds an option tree from two groups and walks the one that merely lists options.
 */
#include "toolchain/options_definition.h"

namespace toolchain {

QL_DEFINE_CLASS(TOptionsDefinition, TVisitable)

TOptionsDefinition::TOptionsDefinition()
    : VisitRoot(std::make_unique<TOptionGroup>()), OwnRoot(std::make_unique<TOptionGroup>()) {
  // The options listed here belong to another group, so owning them here would delete them twice.
  VisitRoot->Children.SetOwnsObjects(false);
}

void TOptionsDefinition::Accept(TSimpleVisitor& visitor) {
  visitor.Visit(*this);
  visitor.EnterChildren();
  VisitRoot->Accept(visitor);
  visitor.LeaveChildren();
}

void TOptionsDefinition::Print(classlib::TStrings& lines) {
  lines.Add("Options Dialog");
  for (TOption* o : VisitRoot->Children) o->Print(lines);
}

}  // namespace toolchain
