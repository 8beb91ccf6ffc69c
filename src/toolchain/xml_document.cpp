/*
 * Turns XML text into a document that can tell the line and column of its nodes. LoadXmlDocument
 * reads the file and hands its text to LoadXmlText, which records the line starts, parses, then
 * checks depth and the single root, throwing at the first failure. PlaceOf later searches those
 * line starts, so a lookup does not rescan the text.
 */
#include "toolchain/xml_document.h"

#include <algorithm>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"

namespace toolchain {

namespace {

void LineAndColumn(const std::string& text, ptrdiff_t offset, int& line, int& column) {
  size_t end = std::min(text.size(), static_cast<size_t>(std::max<ptrdiff_t>(offset, 0)));
  line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < end; ++i)
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  column = static_cast<int>(end - lineStart) + 1;
}

// The first element deeper than the limit, or an empty node. Walked without recursion: the depth is what
// is being checked.
pugi::xml_node TooDeep(const pugi::xml_document& doc) {
  int depth = 0;
  pugi::xml_node n = doc.first_child();
  while (n) {
    // Top-level nodes have depth 0, hence the + 1; an element at exactly kMaxXmlDepth levels still
    // passes.
    if (n.type() == pugi::node_element && depth + 1 > kMaxXmlDepth) return n;
    if (n.first_child()) {
      n = n.first_child();
      ++depth;
      continue;
    }
    // Climbs to the nearest ancestor with a next sibling; reaching the document node means the
    // whole tree was walked.
    while (n && !n.next_sibling()) {
      n = n.parent();
      --depth;
      if (n == doc) return {};
    }
    if (n) n = n.next_sibling();
  }
  return {};
}

}  // namespace

int TXmlDocument::LineOf(const pugi::xml_node& node) const {
  int line = 0, column = 0;
  PlaceOf(node, line, column);
  return line;
}

void TXmlDocument::PlaceOf(const pugi::xml_node& node, int& line, int& column) const {
  const size_t offset = std::min(FText.size(), static_cast<size_t>(std::max<ptrdiff_t>(node.offset_debug(), 0)));
  auto after = std::upper_bound(FLineStarts.begin(), FLineStarts.end(), offset);
  const size_t lineStart = after == FLineStarts.begin() ? 0 : *(after - 1);
  line = static_cast<int>(after - FLineStarts.begin());
  column = static_cast<int>(offset - lineStart) + 1;
}

std::unique_ptr<TXmlDocument> LoadXmlText(const std::string& text, const std::string& fileName) {
  auto doc = std::make_unique<TXmlDocument>();
  doc->FFileName = fileName;
  doc->FText = text;
  doc->FLineStarts.push_back(0);
  for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) doc->FLineStarts.push_back(i + 1);
  // Comments are kept: the text of an element includes its comments' markup.
  pugi::xml_parse_result r =
      doc->FDoc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_comments);
  if (!r) {
    int line = 0, column = 0;
    LineAndColumn(text, r.offset, line, column);
    throw classlib::Exception(classlib::Format("%s (%s, line %d, column %d)",
                                               {r.description(), fileName, line, column}));
  }
  // Every reader of a definition walks its elements recursively: the depth is bounded here, once, so that
  // no file can exhaust the stack.
  if (pugi::xml_node deep = TooDeep(doc->FDoc)) {
    int line = 0, column = 0;
    LineAndColumn(text, deep.offset_debug(), line, column);
    throw classlib::Exception(classlib::Format("Elements nested too deeply (more than %d levels) (%s, line %d, column %d)",
                                               {kMaxXmlDepth, fileName, line, column}));
  }
  // pugixml accepts several root elements, so they are counted here; comments beside the root do
  // not count.
  int roots = 0;
  for (pugi::xml_node n : doc->FDoc.children())
    if (n.type() == pugi::node_element) ++roots;
  if (roots != 1)
    throw classlib::Exception(classlib::Format("Only one top level element is allowed in an XML document (%s)",
                                               {fileName}));
  return doc;
}

std::unique_ptr<TXmlDocument> LoadXmlDocument(const std::string& fileName) {
  return LoadXmlText(classlib::ReadRegularFile(fileName), fileName);
}

}  // namespace toolchain
