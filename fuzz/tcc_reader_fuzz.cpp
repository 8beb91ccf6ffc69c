// The definition reader on arbitrary text: it either returns a complete toolchain or raises one of the
// system's exceptions; it never crashes, hangs or lets another kind of failure out.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "classlib/exception.h"
#include "toolchain/toolchain_xml_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    auto doc = toolchain::LoadXmlText(text, "fuzz.tcc");
    toolchain::TToolchainXmlParser parser;
    auto tc = parser.ReadToolchain(*doc);
    // A definition that was accepted is complete.
    if (!tc->IncludeOnly && (tc->Tools->AllTools.Empty() || tc->ObjSuffix.empty())) std::abort();
    // Every top-level option of the walk belongs to the file's own tree.
    for (toolchain::TOption* o : tc->Options->VisitRoot->Children)
      if (o->Parent != tc->Options->OwnRoot.get()) std::abort();
  } catch (const classlib::Exception&) {
  }
  return 0;
}
