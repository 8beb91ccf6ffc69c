#pragma once
// The module's help and documentation are PDF files; this opens them for the user.

#include <cstdint>
#include <string>

namespace rtl {

// Opens a PDF file (looked for in the installation's help folder when it does not exist as named) with the
// desktop's opener, which shows its first page: the page number is not passed on. True when the opener was
// started; False when the file is found nowhere or nothing could be started.
bool OpenPDFFile(const std::string& AFileName, int32_t APageNumber);

}  // namespace rtl
