#pragma once
// An XML document read from a file or a text, with the name it was read under (for error locations).

#include <memory>
#include <string>
#include <vector>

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
  // The 1-based line and column (in bytes) where a node starts; for text and CDATA nodes, where their text
  // starts.
  void PlaceOf(const pugi::xml_node& node, int& line, int& column) const;

 private:
  friend std::unique_ptr<TXmlDocument> LoadXmlText(const std::string& text, const std::string& fileName);
  pugi::xml_document FDoc;
  std::string FFileName;
  std::string FText;
  std::vector<size_t> FLineStarts;  // the offset of each line; every script asks for its place
};

// Parses the text; a syntax error, or elements nested deeper than kMaxXmlDepth, raises an exception naming
// the file, the line and the column. Entities of a document type are never expanded.
std::unique_ptr<TXmlDocument> LoadXmlText(const std::string& text, const std::string& fileName);
// Reads the file and parses it as LoadXmlText does.
std::unique_ptr<TXmlDocument> LoadXmlDocument(const std::string& fileName);

}  // namespace toolchain
