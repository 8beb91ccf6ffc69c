#include "rtl/pdf_documents.h"

#include "classlib/file_sysutils.h"
#include "rtl/navigation.h"
#include "rtl/folders.h"

namespace rtl {

bool OpenPDFFile(const std::string& AFileName, int32_t /*APageNumber*/) {
  std::string file = AFileName;
  if (!classlib::FileExists(file)) {
    file = SpecialFolder_QuorinHelp() + classlib::ExtractFileName(AFileName);
    if (!classlib::FileExists(file)) return false;
  }
  return ShellOpen(file);
}

}  // namespace rtl
