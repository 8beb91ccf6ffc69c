#pragma once
// Form files: the text form people write (`object Form1: TForm1 ... end`) and the binary component stream
// ("TPF0" followed by tagged values) read into one tree of objects, and that tree turned into components
// through the class descriptors. Both forms give the same tree, so everything after parsing is shared.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/component.h"
#include "classlib/exception.h"

namespace classlib {

struct TFormProperty;

// One property value as the file gives it. Booleans, nil and Null are idents ("True", "False", "nil",
// "Null") in both forms.
struct TFormValue {
  enum TKind { fvInteger, fvFloat, fvString, fvIdent, fvSet, fvList, fvCollection, fvBinary };
  TKind Kind = fvInteger;
  int64_t Integer = 0;
  double Float = 0;
  std::string Text;                                   // string (UTF-8), ident, or the bytes of binary data
  std::vector<std::string> Set;                       // set members in file order
  std::vector<TFormValue> List;                       // list items
  std::vector<std::vector<TFormProperty>> Items;      // collection items, each its properties
  bool operator==(const TFormValue&) const;
};

struct TFormProperty {
  std::string Name;  // dotted for nested properties: "Font.Style"
  TFormValue Value;
  int64_t Place = 0;  // line (text) or byte offset (binary) of the property
  bool operator==(const TFormProperty& o) const { return Name == o.Name && Value == o.Value; }
};

struct TFormObject {
  std::string ClassName;
  std::string Name;  // empty for an object written without one
  bool Inherited = false;
  bool Inline = false;
  int64_t Place = 0;
  std::vector<TFormProperty> Properties;
  std::vector<TFormObject> Children;
  bool operator==(const TFormObject&) const;  // places are not compared
};

// A form file's failure: the message starts with "<file>(<line>): " for text and "<file>(offset <n>): "
// for binary files.
QL_EXCEPTION_CLASS(EFormError, EReadError)

// The parsers. fileName is only used in messages.
TFormObject ParseFormText(std::string_view text, const std::string& fileName);
TFormObject ParseFormBinary(std::string_view bytes, const std::string& fileName);
bool IsBinaryForm(std::string_view bytes);  // starts with "TPF0"
// Either form, chosen by the first bytes.
TFormObject ParseForm(std::string_view data, const std::string& fileName);
// Reads and parses a file; a file that cannot be opened raises EFOpenError.
TFormObject ReadFormFile(const std::string& fileName);

// An object that takes a list of values from a form file itself (`Nodes = (('a' 'b') ('c' 'd'))`, lists
// inside lists included); it raises an Exception for a list it cannot take. String lists take theirs
// without it.
class IFormList {
 public:
  virtual ~IFormList() = default;
  virtual void ReadFormList(const std::vector<TFormValue>& items) = 0;
};

// An event property of the file (`OnClick = Button1Click`), kept for the scripter to link.
struct TFormEventName {
  TComponent* Component = nullptr;
  std::string Event;
  std::string Handler;
};

// Fills root from the tree: root takes the top object's properties; every nested object is created through
// its class descriptor's factory, owned by root, with the enclosing object as its parent component. Members
// are set through the descriptors (nested members through the object a member answers); a member whose type
// is a class takes the component of that name (resolved after everything is created); event members are
// collected into events, not set. A list goes to a member that holds a string list or an IFormList; a
// collection (`<item ... end>`) to a member that holds a TCollection, emptied first, each item's values set
// as a component's are. Loaded() runs on every component once all is read. On any failure the components
// made so far are freed and EFormError names the file and the place.
void ReadComponentTree(const TFormObject& tree, TComponent* root, const std::string& fileName, bool binary,
                       std::vector<TFormEventName>* events = nullptr);

}  // namespace classlib
