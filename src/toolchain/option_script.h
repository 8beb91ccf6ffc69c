#pragma once
// A script of a toolchain definition: the routine name it is compiled under, its source and where in the
// definition file it stands.

#include <string>

#include "classlib/object.h"

namespace toolchain {

class TOptionScript : public classlib::TObject {
  QL_DECLARE_CLASS(TOptionScript)
 public:
  // Blanks of the name become '_', so that the name is a routine name.
  TOptionScript(const std::string& name, const std::string& text, const std::string& location);

  std::string Name;
  std::string Text;
  std::string Location;
};

}  // namespace toolchain
