#pragma once
// The two bases of the toolchain model and of every pass over it: nodes accept a visitor, visitors keep the
// depth of the walk.

#include "classlib/object.h"
#include "classlib/string_list.h"

namespace toolchain {

class TSimpleVisitor;

class TVisitable : public classlib::TObject {
  QL_DECLARE_CLASS(TVisitable)
 public:
  virtual void Accept(TSimpleVisitor& visitor);
  // A debug description of the node; nothing in the system depends on its wording.
  virtual void Print(classlib::TStrings& lines);
};

class TSimpleVisitor : public classlib::TObject {
  QL_DECLARE_CLASS(TSimpleVisitor)
 public:
  int Depth = 0;

  virtual bool CanVisit(TVisitable& node);
  virtual void Visit(TVisitable& node);
  virtual void EnterChildren();
  virtual void LeaveChildren();
};

}  // namespace toolchain
