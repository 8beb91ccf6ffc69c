#include "host/kelvra/board_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace kelvra {

QL_DEFINE_CLASS(EBoardFileError, Exception)

namespace {

[[noreturn]] void Malformed(const std::string& FileName, int Line, const std::string& What) {
  throw EBoardFileError(FileName + ":" + std::to_string(Line) + ": " + What);
}

bool IsBlank(const std::string& Line) {
  return Line.find_first_not_of(" \t") == std::string::npos;
}

std::string Trim(const std::string& S) {
  size_t b = S.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return S.substr(b, S.find_last_not_of(" \t") - b + 1);
}

// A whole decimal or 0x-hex number within [Min, Max]; nothing else.
std::optional<int64_t> ToInteger(const std::string& S, int64_t Min, int64_t Max) {
  if (S.empty()) return std::nullopt;
  const bool hex = S.size() > 2 && S[0] == '0' && (S[1] == 'x' || S[1] == 'X');
  const char* begin = S.c_str() + (hex ? 2 : 0);
  if (*begin == '+' || (hex && *begin == '-') || *begin == ' ') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(begin, &end, hex ? 16 : 10);
  if (errno != 0 || end == begin || *end != '\0' || v < Min || v > Max) return std::nullopt;
  return v;
}

std::optional<double> ToReal(const std::string& S) {
  if (S.empty() || S[0] == ' ') return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(S.c_str(), &end);
  if (end == S.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<rtl::TObjectId> KindByName(const std::string& Name) {
  static const char* const cNames[] = {
      "NoObject", "Arc", "Pad", "Via", "Track", "Text", "Fill", "Connection", "Net", "Component", "Poly",
      "Region", "ComponentBody", "Dimension", "Coordinate", "Class", "Rule", "FromTo", "DifferentialPair",
      "Violation", "Embedded", "EmbeddedBoard", "SplitPlane", "Trace", "SpareVia", "Board", "BoardOutline"};
  for (size_t i = 1; i < std::size(cNames); ++i)
    if (Name == cNames[i]) return static_cast<rtl::TObjectId>(i);
  return std::nullopt;
}

struct TKey {
  std::string Value;
  int Line = 0;
};

struct TSection {
  enum { kBoard, kLayer, kPair, kObject } Type;
  int64_t Number = 0;
  int Line = 0;
  std::map<std::string, TKey> Keys;
};

}  // namespace

IPtr<TBoard> ParseBoardFile(const std::string& Text, const std::string& FileName) {
  std::vector<TSection> sections;
  std::set<std::string> seen;

  std::istringstream in(Text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (IsBlank(line) || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      if (close == std::string::npos) Malformed(FileName, number, "section header without \"]\"");
      if (!IsBlank(line.substr(close + 1))) Malformed(FileName, number, "text after the section header");
      const std::string name = line.substr(1, close - 1);
      if (!seen.insert(name).second) Malformed(FileName, number, "second [" + name + "] section");
      TSection section{TSection::kBoard, 0, number, {}};
      if (name != "Board") {
        const size_t space = name.find(' ');
        const std::string type = name.substr(0, space);
        if (type == "Layer") section.Type = TSection::kLayer;
        else if (type == "Pair") section.Type = TSection::kPair;
        else if (type == "Object") section.Type = TSection::kObject;
        else Malformed(FileName, number, "unknown section [" + name + "]");
        auto n = space == std::string::npos ? std::nullopt
                                            : ToInteger(name.substr(space + 1), 1, type == "Object" ? 0xFFFFFFFF : 999999);
        if (!n || name.substr(space + 1)[0] == '0')
          Malformed(FileName, number, "[" + name + "] wants a number from 1 after \"" + type + " \"");
        section.Number = *n;
      }
      sections.push_back(std::move(section));
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) Malformed(FileName, number, "line without \"=\"");
    if (sections.empty()) Malformed(FileName, number, "key before the first section");
    const std::string key = Trim(line.substr(0, eq));
    if (!sections.back().Keys.emplace(key, TKey{Trim(line.substr(eq + 1)), number}).second)
      Malformed(FileName, number, "second \"" + key + "\" in its section");
  }

  std::string boardName = FileName;
  // Electrical layers by section number; mechanical layers as listed.
  std::map<int64_t, TV7_Layer> electrical;
  std::vector<TV7_Layer> mechanical;
  std::set<uint32_t> layers;
  std::vector<const TSection*> pairs, objects;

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

  for (const TSection& s : sections) {
    switch (s.Type) {
      case TSection::kBoard:
        refuseOthers(s, {"FileName"});
        if (auto it = s.Keys.find("FileName"); it != s.Keys.end()) boardName = it->second.Value;
        break;
      case TSection::kLayer: {
        refuseOthers(s, {"V7_LayerID", "Kind"});
        const TKey& id = required(s, "V7_LayerID");
        const TKey& kind = required(s, "Kind");
        const TV7_Layer layer = layerValue(id);
        if (!layers.insert(layer.ID).second) Malformed(FileName, id.Line, "layer " + id.Value + " listed twice");
        if (kind.Value == "Electrical") electrical[s.Number] = layer;
        else if (kind.Value == "Mechanical") mechanical.push_back(layer);
        else Malformed(FileName, kind.Line, "layer kind \"" + kind.Value + "\" is neither Electrical nor Mechanical");
        break;
      }
      case TSection::kPair: refuseOthers(s, {"Layer1", "Layer2"}); pairs.push_back(&s); break;
      case TSection::kObject: objects.push_back(&s); break;
    }
  }

  auto board = classlib::MakeInterfaced<TBoard>(boardName);
  for (const auto& [n, layer] : electrical) board->ElectricalStack.push_back(layer);
  board->MechanicalLayers = mechanical;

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
    if (*kind == rtl::eTextObject || *kind == rtl::eFillObject) {
      refuseOthers(*s, {"Kind", "X1", "Y1", "X2", "Y2", "Rotation"});
      int32_t corner[4] = {0, 0, 0, 0};
      const char* names[4] = {"X1", "Y1", "X2", "Y2"};
      for (int i = 0; i < 4; ++i) {
        auto it = s->Keys.find(names[i]);
        if (it == s->Keys.end()) continue;
        auto v = ToInteger(it->second.Value, INT32_MIN, INT32_MAX);
        if (!v) Malformed(FileName, it->second.Line, "\"" + it->second.Value + "\" is no 32-bit integer");
        corner[i] = static_cast<int32_t>(*v);
      }
      double rotation = 0;
      if (auto it = s->Keys.find("Rotation"); it != s->Keys.end()) {
        auto v = ToReal(it->second.Value);
        if (!v) Malformed(FileName, it->second.Line, "\"" + it->second.Value + "\" is no number");
        rotation = *v;
      }
      board->AddRectangle(*kind, corner[0], corner[1], corner[2], corner[3], rotation, handle);
    } else {
      refuseOthers(*s, {"Kind"});
      if (*kind == rtl::eEmbeddedBoardObject) board->AddEmbeddedBoard(handle);
      else board->AddObject(*kind, handle);
    }
  }
  return board;
}

IPtr<TBoard> LoadBoardFile(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) throw EBoardFileError(FileName + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw EBoardFileError(FileName + ": cannot be read");
  return ParseBoardFile(text.str(), FileName);
}

}  // namespace kelvra
