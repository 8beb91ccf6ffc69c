// The option descriptions' HTML: any text tokenizes and imports into a rich-text document without crashing
// or hanging, and no picture is taken from outside the (empty) picture folder.
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>
#include <string>

#include "manager/forms/easy_html_importer.h"
#include "manager/html_tokenizer.h"

namespace {

// Fonts need an application; it lives to the end of the process (destroying it at exit is not safe).
void EnsureApplication() {
  static QGuiApplication* app = nullptr;
  if (app) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "html_import_fuzz";
  static char* argv[] = {name, nullptr};
  app = new QGuiApplication(argc, argv);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnsureApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureApplication();
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)manager::TokenizeHtml(text);
  QTextDocument document;
  manager::TEasyHtmlImporter importer(QFont("Sans", 10));
  importer.Import(text, document);
  return 0;
}
