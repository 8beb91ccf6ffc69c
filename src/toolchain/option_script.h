#pragma once
// A script of a toolchain definition: the routine name it is compiled under, its source and where in the
// definition file it stands.

#include <string>

#include "classlib/object.h"
#include "script/variant.h"

namespace toolchain {

class TDelphiScriptor;

// Where a script's text begins in its definition file: the file, the line (0: not known) and the column of
// its first character (0: known to the line only, as for an attribute's value).
struct TScriptPlace {
  std::string File;
  int Line = 0;
  int Column = 0;
};

class TOptionScript : public classlib::TObject {
  QL_DECLARE_CLASS(TOptionScript)
 public:
  // Blanks of the name become '_', so that the name is a routine name.
  TOptionScript(const std::string& name, const std::string& text, const std::string& location,
                TScriptPlace place = {});

  std::string Name;
  std::string Text;
  std::string Location;
  TScriptPlace Place;

  // Runs the text as statements (or its cached routine). A failure is shown with the script's source and
  // location and goes no further: the pass that runs the script goes on with the next one.
  void Execute(TDelphiScriptor& scriptor);
  // The same for an expression; a failed evaluation gives the unassigned value.
  void Evaluate(TDelphiScriptor& scriptor, script::Variant& result);

 private:
  std::string ErrorContext() const;
  void ShowFailure(TDelphiScriptor& scriptor, const std::string& message) const;
};

}  // namespace toolchain
