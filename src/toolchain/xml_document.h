#pragma once
// An XML document read from a file or a text, with the name it was read under (for error locations).

#include <memory>
#include <string>

#include <pugixml.hpp>

namespace toolchain {

// The deepest nesting of elements a document may have (the document element is at level 1).
constexpr int kMaxXmlDepth = 1000;

class TXmlDocument {
 public:
  const std::string& FileName() const { return FFileName; }
  pugi::xml_node DocumentElement() const { return FDoc.document_element(); }
  // The 1-based line of a node of this document.
  int LineOf(const pugi::xml_node& node) const;

 private:
  friend std::unique_ptr<TXmlDocument> LoadXmlText(const std::string& text, const std::string& fileName);
  pugi::xml_document FDoc;
  std::string FFileName;
  std::string FText;
};

// Parses the text; a syntax error, or elements nested deeper than kMaxXmlDepth, raises an exception naming
// the file, the line and the column. Entities of a document type are never expanded.
std::unique_ptr<TXmlDocument> LoadXmlText(const std::string& text, const std::string& fileName);
// Reads the file and parses it as LoadXmlText does.
std::unique_ptr<TXmlDocument> LoadXmlDocument(const std::string& fileName);

}  // namespace toolchain
