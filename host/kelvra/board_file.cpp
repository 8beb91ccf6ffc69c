/*
 * Turns the text of a board file into a TBoard, in two passes. The first splits the lines into
 * sections with their keys and refuses malformed or repeated ones. The second collects the layers
 * of all sections before it builds layer pairs, mechanical pairs and objects, so sections may
 * refer to layers listed further down. Every key keeps its line number, so the second pass can
 * still name the line at fault. The first error throws EBoardFileError, and no half-read board is
 * returned.
 */
#include "host/kelvra/board_file.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

#include "classlib/file_sysutils.h"
#include "host/kelvra/pcb_exports.h"

namespace kelvra {

using design::TPolySegment;

QL_DEFINE_CLASS(EBoardFileError, Exception)

namespace {

// Being noreturn, it lets callers use an optional right after the failed case without an else.
[[noreturn]] void Malformed(const std::string& FileName, int Line, const std::string& What) {
  throw EBoardFileError(FileName + ":" + std::to_string(Line) + ": " + What);
}

// Only spaces and tabs count as blank; an empty line is blank too.
bool IsBlank(const std::string& Line) {
  return Line.find_first_not_of(" \t") == std::string::npos;
}

std::string Trim(const std::string& S) {
  size_t b = S.find_first_not_of(" \t");
  // Text of blanks alone must leave here, since there is no last character to measure to. For " a
  // b " b is 1 and the last character is at 3, which gives "a b" of length 3.
  if (b == std::string::npos) return "";
  return S.substr(b, S.find_last_not_of(" \t") - b + 1);
}

// A whole decimal or 0x-hex number within [Min, Max]; nothing else: no blank or sign before it (a "-" only
// before decimal digits), no second "0x", nothing after it (a NUL after the digits included), so that
// "[Layer <TAB>1]" is no second name for [Layer 1] and no value holds more than its digits.
std::optional<int64_t> ToInteger(const std::string& S, int64_t Min, int64_t Max) {
  // "0x" alone is not taken as hex. It is read as decimal, stops at the "x" and is refused for
  // what follows the 0.
  const bool hex = S.size() > 2 && S[0] == '0' && (S[1] == 'x' || S[1] == 'X');
  const char* begin = S.data() + (hex ? 2 : 0);
  const char* end = S.data() + S.size();
  // from_chars would accept a minus in base 16 too, so "0x-5" has to be refused here. An empty
  // text ends here as well.
  if (begin == end || (hex && *begin == '-')) return std::nullopt;
  int64_t v = 0;
  const auto [stop, error] = std::from_chars(begin, end, v, hex ? 16 : 10);
  if (error != std::errc() || stop != end || v < Min || v > Max) return std::nullopt;
  return v;
}

// The position of a name in the list is the number of its rtl::TObjectId, so the list must keep
// the order of that enumeration. The search starts at 1, which makes "NoObject" unknown, and it is
// case-sensitive.
std::optional<rtl::TObjectId> KindByName(const std::string& Name) {
  static const char* const cNames[] = {
      "NoObject", "Arc", "Pad", "Via", "Track", "Text", "Fill", "Connection", "Net", "Component", "Poly",
      "Region", "ComponentBody", "Dimension", "Coordinate", "Class", "Rule", "FromTo", "DifferentialPair",
      "Violation", "Embedded", "EmbeddedBoard", "SplitPlane", "Trace", "SpareVia", "Board", "BoardOutline"};
  for (size_t i = 1; i < std::size(cNames); ++i)
    if (Name == cNames[i]) return static_cast<rtl::TObjectId>(i);
  return std::nullopt;
}

// A trimmed value with the line it stood on, for errors found after the lines have been split.
struct TKey {
  std::string Value;
  int Line = 0;
};

// One bracketed section. Number is the N of its header and stays 0 for [Board]; Line is the line
// of the header, used when a key is missing and has no line of its own.
struct TSection {
  enum { kBoard, kLayer, kPair, kLayerPair, kObject } Type;
  int64_t Number = 0;
  int Line = 0;
  std::map<std::string, TKey> Keys;
};

// A field's value in the form the exported family keeps it, checked against the field's type.
std::string FieldValue(const std::string& Type, const TKey& K, const std::string& FileName) {
  // Checks the range and writes the number back in decimal, so "0x10" and "16" are both stored as
  // "16".
  auto integer = [&](int64_t Min, int64_t Max, const char* What) {
    auto v = ToInteger(K.Value, Min, Max);
    if (!v) Malformed(FileName, K.Line, "\"" + K.Value + "\" is no " + What);
    return std::to_string(*v);
  };
  if (Type == "PB") return integer(0, 255, "byte");
  if (Type == "PW") return integer(0, 65535, "16-bit value");
  if (Type == "PI") return integer(INT32_MIN, INT32_MAX, "32-bit integer");
  if (Type == "PU") return integer(0, UINT32_MAX, "32-bit value");
  // Takes 0 as well, unlike layerValue in ParseBoardFile, which wants at least 1 for the layers
  // that make up the board.
  if (Type == "PL") return integer(0, UINT32_MAX, "layer number");
  if (Type == "PD") {
    auto v = RealFromText(K.Value);
    if (!v) Malformed(FileName, K.Line, "\"" + K.Value + "\" is no number");
    return RealText(*v);
  }
  // Every type not handled above is text, limited in bytes and not in characters. The limit is 255
  // unless the type says otherwise: "PS40" would allow 40.
  size_t capacity = Type == "Data" ? 4096 : Type == "PR27" ? 27 : 255;
  if (Type.rfind("PS", 0) == 0) capacity = static_cast<size_t>(std::atoi(Type.c_str() + 2));
  if (K.Value.size() > capacity)
    Malformed(FileName, K.Line, "text of more than " + std::to_string(capacity) + " bytes");
  return K.Value;
}

// Stores the keys of a section that name fields of Allowed (an indexed one as "Name[N]", N from 0 to 255;
// Allowed lists it as "Name[]", a form no key takes: nothing would read a value stored under it).
void StoreFields(const std::map<std::string, std::string>& Allowed, const std::map<std::string, TKey>& Keys,
                 TFields& Fields, const std::string& FileName) {
  for (const auto& [key, value] : Keys) {
    std::string name = key, type;
    // "Name[]" stands in Allowed literally, so a plain lookup would accept it as a key. It is sent
    // to the branch below, where its empty index fails ToInteger.
    const bool indexForm = key.size() >= 2 && key.compare(key.size() - 2, 2, "[]") == 0;
    if (auto it = Allowed.find(key); it != Allowed.end() && !indexForm) {
      type = it->second;
    } else {
      const size_t open = key.find('[');
      auto indexed = open == std::string::npos ? Allowed.end() : Allowed.find(key.substr(0, open) + "[]");
      // The test for the closing bracket comes before the length is worked out, so that the length
      // cannot fall below 0. An index with a leading 0 passes only as "[0]", which is three
      // characters from the bracket on; "[07]" and "[0x7]" are refused as second spellings of 7.
      if (indexed == Allowed.end() || key.back() != ']' || (key[open + 1] == '0' && key.size() != open + 3) ||
          !ToInteger(key.substr(open + 1, key.size() - open - 2), 0, 255))
        Malformed(FileName, value.Line, "unknown key \"" + key + "\"");
      type = indexed->second;
    }
    // Stored under the full key, so an indexed field keeps its index in the name.
    Fields[name] = FieldValue(type, value, FileName);
  }
}

// Keys of a section without the ones handled apart.
std::map<std::string, TKey> Without(const std::map<std::string, TKey>& Keys, std::initializer_list<const char*> Names) {
  // Works on a copy, so the section itself keeps all its keys for later lookups.
  std::map<std::string, TKey> rest = Keys;
  for (const char* n : Names) rest.erase(n);
  return rest;
}

// "Line,vx,vy,cx,cy,Radius,Angle1,Angle2" or the same with "Arc".
TPolySegment SegmentValue(const TKey& K, const std::string& FileName) {
  std::vector<std::string> parts;
  std::stringstream in(K.Value);
  for (std::string part; std::getline(in, part, ',');) parts.push_back(Trim(part));
  TPolySegment s;
  if (parts.size() != 8 || (parts[0] != "Line" && parts[0] != "Arc"))
    Malformed(FileName, K.Line, "a segment is Line or Arc and seven numbers, separated by commas");
  s.Kind = parts[0] == "Arc" ? design::ePolySegmentArc : design::ePolySegmentLine;
  // The record is packed: its fields are assigned by name, never through an int32_t* or double* to them.
  int32_t ints[5];
  // Part 0 is the kind, parts 1 to 5 are integers and parts 6 and 7 are reals.
  // "Arc,0,0,100,50,25,0,90" gives cx 100, cy 50, Radius 25, Angle1 0 and Angle2 90.
  for (size_t i = 0; i < 5; ++i) {
    auto v = ToInteger(parts[i + 1], INT32_MIN, INT32_MAX);
    if (!v) Malformed(FileName, K.Line, "\"" + parts[i + 1] + "\" is no 32-bit integer");
    ints[i] = static_cast<int32_t>(*v);
  }
  double angles[2];
  for (size_t i = 0; i < 2; ++i) {
    auto v = RealFromText(parts[i + 6]);
    if (!v) Malformed(FileName, K.Line, "\"" + parts[i + 6] + "\" is no number");
    angles[i] = *v;
  }
  s.vx = ints[0];
  s.vy = ints[1];
  s.cx = ints[2];
  s.cy = ints[3];
  s.Radius = ints[4];
  s.Angle1 = angles[0];
  s.Angle2 = angles[1];
  return s;
}

// Takes the numbered keys Prefix1, Prefix2, ... out of a section's keys, in order, without gaps.
std::vector<TKey> Numbered(std::map<std::string, TKey>& Keys, const std::string& Prefix, const std::string& FileName) {
  // Sorted by number, since the section's keys are sorted as text, where "Segment10" comes before
  // "Segment2".
  std::map<int64_t, TKey> found;
  for (auto it = Keys.begin(); it != Keys.end();) {
    const std::string& key = it->first;
    std::optional<int64_t> n;
    // Keys that begin with the prefix but go on with something other than a number from 1, or with
    // a leading 0, stay in Keys. StoreFields then accepts them as fields or reports them as
    // unknown.
    if (key.rfind(Prefix, 0) == 0 && key.size() > Prefix.size() && key[Prefix.size()] != '0')
      n = ToInteger(key.substr(Prefix.size()), 1, 999999);
    if (!n) {
      ++it;
      continue;
    }
    // Has to happen before the erase, which destroys the entry and ends the life of the reference
    // key.
    found[*n] = it->second;
    it = Keys.erase(it);
  }
  std::vector<TKey> result;
  for (const auto& [n, key] : found) {
    // The next number must be one more than the count so far. With Segment1 and Segment3, one is
    // stored when 3 comes up, 3 is not 2, and the error reads "Segment3 follows no Segment2".
    if (n != static_cast<int64_t>(result.size()) + 1)
      Malformed(FileName, key.Line, Prefix + std::to_string(n) + " follows no " + Prefix + std::to_string(n - 1));
    result.push_back(key);
  }
  return result;
}

}  // namespace

// FileName is not opened here; it appears in the messages and is the board's name when there is no
// BoardText.
IPtr<TBoard> ParseBoardFile(const std::string& Text, const std::string& FileName) {
  std::vector<TSection> sections;
  std::set<std::string> seen;

  std::istringstream in(Text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Done before the blank test, so an empty line with a CRLF end counts as blank.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The blank test comes first, so line[0] exists. A ";" or "[" has its meaning only in the
    // first column; after an indent the line is read as a key.
    if (IsBlank(line) || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      if (close == std::string::npos) Malformed(FileName, number, "section header without \"]\"");
      if (!IsBlank(line.substr(close + 1))) Malformed(FileName, number, "text after the section header");
      const std::string name = line.substr(1, close - 1);
      if (!seen.insert(name).second) Malformed(FileName, number, "second [" + name + "] section");
      // Set up as the [Board] section; any other name changes the type and the number below.
      TSection section{TSection::kBoard, 0, number, {}};
      if (name != "Board") {
        const size_t space = name.find(' ');
        const std::string type = name.substr(0, space);
        if (type == "Layer") section.Type = TSection::kLayer;
        else if (type == "Pair") section.Type = TSection::kPair;
        else if (type == "LayerPair") section.Type = TSection::kLayerPair;
        else if (type == "Object") section.Type = TSection::kObject;
        else if (sections.empty())
          // Some other kind of file given for a board (a project file): said as such, not as a typo.
          Malformed(FileName, number, "not a board file: it begins with [" + name +
                                          "], where a board's sections are [Board], [Layer N], [Pair N], "
                                          "[LayerPair N] and [Object N]");
        else Malformed(FileName, number, "unknown section [" + name + "]");
        // A name without a blank, such as "[Layer]", has no number and is refused below. Objects
        // may have much larger numbers than the other sections because theirs are handles.
        auto n = space == std::string::npos ? std::nullopt
                                            : ToInteger(name.substr(space + 1), 1, type == "Object" ? 0xFFFFFFFF : 999999);
        // "[Layer 01]" would otherwise be a second name for [Layer 1] that the set of seen names
        // does not notice. The same test refuses hex numbers here.
        if (!n || name.substr(space + 1)[0] == '0')
          Malformed(FileName, number, "[" + name + "] wants a number from 1 after \"" + type + " \"");
        section.Number = *n;
      }
      sections.push_back(std::move(section));
      continue;
    }
    // Splits at the first "=", so a value may contain more of them.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) Malformed(FileName, number, "line without \"=\"");
    if (sections.empty()) Malformed(FileName, number, "key before the first section");
    const std::string key = Trim(line.substr(0, eq));
    // emplace does not overwrite, so a repeated key is noticed. Keys are trimmed first, which
    // makes "Kind =" and "Kind=" the same one.
    if (!sections.back().Keys.emplace(key, TKey{Trim(line.substr(eq + 1)), number}).second)
      Malformed(FileName, number, "second \"" + key + "\" in its section");
  }

  std::string boardName = FileName;
  // Electrical layers by section number; mechanical layers as listed.
  std::map<int64_t, TV7_Layer> electrical;
  std::vector<TV7_Layer> mechanical;
  std::set<uint32_t> layers;
  // These point into sections, which must not grow or be reordered from here on.
  std::vector<const TSection*> pairs, layerPairs, objects;
  std::vector<std::pair<const TSection*, TV7_Layer>> layerSections;

  auto refuseOthers = [&](const TSection& S, std::initializer_list<const char*> Allowed) {
    for (const auto& [key, value] : S.Keys) {
      bool ok = false;
      for (const char* a : Allowed) ok = ok || key == a;
      if (!ok) Malformed(FileName, value.Line, "unknown key \"" + key + "\"");
    }
  };
  auto required = [&](const TSection& S, const char* Key) -> const TKey& {
    auto it = S.Keys.find(Key);
    if (it == S.Keys.end()) Malformed(FileName, S.Line, std::string("section wants \"") + Key + "=\"");
    return it->second;
  };
  auto layerValue = [&](const TKey& K) {
    auto v = ToInteger(K.Value, 1, 0xFFFFFFFF);
    if (!v) Malformed(FileName, K.Line, "\"" + K.Value + "\" is no layer number");
    return TV7_Layer(static_cast<uint32_t>(*v));
  };

  // Only sorts the sections and collects the layers. Whether a pair names a layer of the board can
  // be told only when this loop has seen them all.
  for (const TSection& s : sections) {
    switch (s.Type) {
      case TSection::kBoard:
        if (auto it = s.Keys.find("BoardText"); it != s.Keys.end()) boardName = it->second.Value;
        break;
      case TSection::kLayer: {
        const TKey& id = required(s, "V7_LayerID");
        const TKey& kind = required(s, "Kind");
        const TV7_Layer layer = layerValue(id);
        // Compares the numbers and not the text, so a layer given once in decimal and once in hex
        // is still found to be listed twice.
        if (!layers.insert(layer.ID).second) Malformed(FileName, id.Line, "layer " + id.Value + " listed twice");
        if (kind.Value == "Electrical") electrical[s.Number] = layer;
        else if (kind.Value == "Mechanical") mechanical.push_back(layer);
        else Malformed(FileName, kind.Line, "layer kind \"" + kind.Value + "\" is neither Electrical nor Mechanical");
        layerSections.emplace_back(&s, layer);
        break;
      }
      case TSection::kPair: refuseOthers(s, {"Layer1", "Layer2"}); pairs.push_back(&s); break;
      case TSection::kLayerPair:
        refuseOthers(s, {"LayerA", "LayerB", "PairByte1", "PairByte2"});
        layerPairs.push_back(&s);
        break;
      case TSection::kObject: objects.push_back(&s); break;
    }
  }

  auto board = classlib::MakeInterfaced<TBoard>(boardName);
  // The map is walked by section number, so [Layer 2] comes before [Layer 10] wherever they stand
  // in the file. Mechanical layers keep the order of the file.
  for (const auto& [n, layer] : electrical) board->ElectricalStack.push_back(layer);
  board->MechanicalLayers = mechanical;
  for (const TSection& s : sections)
    if (s.Type == TSection::kBoard) StoreFields(FieldsOfKind(cBoardKind), Without(s.Keys, {"BoardText"}), board->Fields, FileName);
  for (const auto& [s, layer] : layerSections) {
    auto fields = Without(s->Keys, {"V7_LayerID", "Kind"});
    // A layer without further keys may lack a legacy number, since nothing has to be stored under
    // one.
    if (fields.empty()) continue;
    if (!design::IsValidV6Layer(layer))
      Malformed(FileName, fields.begin()->second.Line, "layer " + s->Keys.at("V7_LayerID").Value + " has no legacy number to keep fields under");
    StoreFields(FieldsOfKind(cLayerKind), fields, board->LayerFields[design::ToV6Layer(layer)], FileName);
  }
  // Layer pairs are added by their section number, while the mechanical pairs below follow the
  // order of the file.
  std::map<int64_t, const TSection*> pairsInOrder;
  for (const TSection* s : layerPairs) pairsInOrder[s->Number] = s;
  for (const auto& [n, s] : pairsInOrder) {
    TFields pair;
    for (const char* end : {"LayerA", "LayerB"}) {
      const TKey& k = required(*s, end);
      const TV7_Layer l = layerValue(k);
      if (std::find(board->ElectricalStack.begin(), board->ElectricalStack.end(), l) == board->ElectricalStack.end())
        Malformed(FileName, k.Line, "layer " + k.Value + " is no electrical layer of the board");
      // The number is written anew in decimal, so an end given in hex is stored in the same form
      // as any other.
      pair[end] = std::to_string(l.ID);
    }
    StoreFields({{"PairByte1", "PB"}, {"PairByte2", "PB"}}, Without(s->Keys, {"LayerA", "LayerB"}), pair, FileName);
    board->LayerPairs.push_back(std::move(pair));
  }

  // Spans all pairs, so a mechanical layer can belong to one pair only. It also refuses a pair
  // whose two ends are the same layer, as the second insert then fails.
  std::set<uint32_t> paired;
  for (const TSection* s : pairs) {
    TV7_Layer ends[2];
    const char* keys[2] = {"Layer1", "Layer2"};
    for (int i = 0; i < 2; ++i) {
      const TKey& k = required(*s, keys[i]);
      ends[i] = layerValue(k);
      if (std::find(mechanical.begin(), mechanical.end(), ends[i]) == mechanical.end())
        Malformed(FileName, k.Line, "layer " + k.Value + " is no mechanical layer of the board");
      if (!paired.insert(ends[i].ID).second) Malformed(FileName, k.Line, "layer " + k.Value + " is paired twice");
    }
    board->MechanicalPairs.emplace_back(ends[0], ends[1]);
  }

  for (const TSection* s : objects) {
    const TKey& kindKey = required(*s, "Kind");
    auto kind = KindByName(kindKey.Value);
    if (!kind) Malformed(FileName, kindKey.Line, "unknown object kind \"" + kindKey.Value + "\"");
    const auto handle = static_cast<uintptr_t>(s->Number);
    // The header admits numbers up to 4294967295, so the tighter limit for handles is checked
    // here, with a message of its own.
    if (handle > INT32_MAX) Malformed(FileName, s->Line, "an object handle is at most 2147483647");
    auto keys = Without(s->Keys, {"Kind"});
    IPtr<TPrimitive> object;
    if (*kind == rtl::eTextObject || *kind == rtl::eFillObject) {
      // X1 and Y1 are the corner that the family calls X and Y.
      for (const char* alias : {"X1", "Y1"}) {
        auto it = keys.find(alias);
        if (it == keys.end()) continue;
        const std::string field(1, alias[0]);
        // Giving both spellings is refused, as one value would otherwise have to be dropped
        // silently.
        if (keys.count(field)) Malformed(FileName, it->second.Line, std::string(alias) + " and " + field + " are one field");
        // The entry moves from "X1" to "X" with its line number. Adding to a map leaves its
        // iterators valid, so it can still be erased afterwards.
        keys.emplace(field, it->second);
        keys.erase(it);
      }
      object = IPtr<TPrimitive>(board->AddRectangle(*kind, 0, 0, 0, 0, 0, handle).Get());
      // The rectangle was made with zeros for its coordinates. Clearing the fields leaves only
      // those the file gives, so a missing key stays missing and does not read as 0.
      object->Fields.clear();
    } else if (*kind == rtl::eEmbeddedBoardObject) {
      object = IPtr<TPrimitive>(board->AddEmbeddedBoard(handle).Get());
    } else {
      object = board->AddObject(*kind, handle);
    }
    // Other kinds do not have their Segment keys taken out, so StoreFields refuses such a key
    // unless it is a field of that kind. The same goes for Member keys outside classes.
    if (*kind == rtl::ePolyObject || *kind == rtl::eSplitPlaneObject || *kind == rtl::eBoardOutlineObject) {
      for (const TKey& k : Numbered(keys, "Segment", FileName)) {
        // Checked before the segment is added, so exactly cPolySegmentCount segments are still
        // accepted.
        if (object->Segments.size() == static_cast<size_t>(design::cPolySegmentCount))
          Malformed(FileName, k.Line, "a polygon has at most " + std::to_string(design::cPolySegmentCount) + " segments");
        object->Segments.push_back(SegmentValue(k, FileName));
      }
    }
    if (*kind == rtl::eClassObject)
      for (const TKey& k : Numbered(keys, "Member", FileName)) object->Members.push_back(k.Value);
    auto allowed = FieldsOfKind(static_cast<int32_t>(*kind));
    // Goes into a local copy of the table, so the two extra fields hold for text objects only.
    if (*kind == rtl::eTextObject) allowed.insert({{"X2", "PI"}, {"Y2", "PI"}});  // the text's far corner
    // Comes last, when the aliases and the numbered keys are gone: whatever is left must be a
    // field of the kind.
    StoreFields(allowed, keys, object->Fields, FileName);
  }
  return board;
}

// Adds only the reading of the file; the text then goes through ParseBoardFile under the same
// name.
IPtr<TBoard> LoadBoardFile(const std::string& FileName) {
  return ParseBoardFile(
      classlib::ReadRegularFileAs<EBoardFileError>(FileName, [&] { return FileName + ": cannot be read"; }), FileName);
}

}  // namespace kelvra
