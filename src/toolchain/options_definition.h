#pragma once
// The option tree of one toolchain: the group its own file declares, and the group that passes walk (after
// merging it lists the included definitions' options first, then the file's own).

#include <memory>

#include "toolchain/option.h"

namespace toolchain {

class TOptionsDefinition : public TVisitable {
  QL_DECLARE_CLASS(TOptionsDefinition)
 public:
  TOptionsDefinition();

  std::unique_ptr<TOptionGroup> VisitRoot;  // its children are not owned
  std::unique_ptr<TOptionGroup> OwnRoot;    // owns the options read from this file

  // Walks the visiting root only.
  void Accept(TSimpleVisitor& visitor) override;
  void Print(classlib::TStrings& lines) override;
};

}  // namespace toolchain
