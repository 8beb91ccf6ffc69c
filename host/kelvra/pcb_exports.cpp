/*
 * Serves a family of exported board-editor calls through one generic engine, with a table in place
 * of a body per call. Dispatch passes each call to Run, which finds the call's row in cSpecs,
 * resolves the handle to a board or object, and moves each argument to or from a string field
 * named after it. Open boards sit in one shared list in opening order, and the last is the current
 * one. KelvraControl opens and closes boards, drives the call log and hands out a server that is
 * kept pointed at the current board.
 */
#include "host/kelvra/pcb_exports.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>

#include "design/pcb_objects.h"
#include "host/kelvra/board_file.h"

namespace kelvra {

using design::TPcbApiIndex;
using design::TPolySegment;

namespace {

const TPolySegment cEmptySegment{};

// One bit per object kind, so a row can accept several kinds at once: K(2) | K(3) is 4 + 8 = 12.
// Kind must lie in 0 to 31 for the shift to be defined.
constexpr uint32_t K(int Kind) { return 1u << Kind; }
// (1 << 27) - 2 sets bits 1 to 26, and the mask then takes out bit 25, the board. Kind 0 is thus
// never accepted.
constexpr uint32_t cAnyObject = ((1u << 27) - 2) & ~K(cBoardKind);
constexpr uint32_t cBoardOnly = K(cBoardKind);
// Bit 31 lies above the object kinds and marks calls that take a board handle plus a layer number.
// Run and FieldsOfKind compare it for equality and do not test it as a kind.
constexpr uint32_t cLayerOnly = 1u << 31;
constexpr uint32_t cNoHandle = 0;

// Which objects a called entry point serves, and the prefix its fields take where the family reuses an
// argument name for another value of the same board.
struct TSpec {
  const char* Name;
  uint32_t Kinds;
  const char* Prefix;
};
// Rows are matched by name, so their order is free. Two calls that use the same argument name on
// the same object share one field, and a value set through one is read back through the other. The
// prefix prevents that where it is unwanted: a Name argument would be kept as PlotName by one
// output call and as FlipName by another.
const TSpec cSpecs[] = {
    {"PcbApi_GetBoardHandleFromFullFileName", cNoHandle, ""},
    {"PcbApi_QueryPrimitive", cAnyObject, ""},
    {"PcbApi_GetObjectBitField2", cAnyObject, ""},
    {"PcbApi_GetObjectBitField3", cAnyObject, ""},
    {"PcbApi_QueryObjectBoundingRectangle", cAnyObject, ""},
    {"PcbApi_QueryObjectImport_FromUser", cAnyObject, ""},
    {"PcbApi_QueryObjectGraphicallyInvalidate", cAnyObject, ""},
    {"PcbApi_GetObjectIdFromObjectHandle", cAnyObject | cBoardOnly, ""},
    {"PcbApi_QueryArc", K(1), ""},
    {"PcbApi_QueryPad", K(2), ""},
    {"PcbApi_QueryPadStackMode", K(2), ""},
    {"PcbApi_QueryPadCornerRadiusOnLayer", K(2), ""},
    {"PcbApi_QueryPadCRPercentageOnLayer", K(2), ""},
    {"PcbApi_SetPadShapeOnLayer", K(2), ""},
    {"PcbApi_SetPadSizeOnLayer", K(2), ""},
    {"PcbApi_SetCRPctOnLayer", K(2), ""},
    {"PcbApi_QueryPadOrViaShapeOnLayer", K(2) | K(3), ""},
    {"PcbApi_QueryPadOrViaSizeOnLayer", K(2) | K(3), ""},
    {"PcbApi_QueryVia", K(3), ""},
    {"PcbApi_QueryTrack", K(4), ""},
    {"PcbApi_QueryText", K(5), ""},
    {"PcbApi_QueryTrueTypeTextInfo", K(5), ""},
    {"PcbApi_QueryBarCodeTextInfo", K(5), ""},
    {"PcbApi_GetDesignatorDisplayString", K(5), ""},
    {"PcbApi_QueryFill", K(6), ""},
    {"PcbApi_QueryFromTo", K(7), ""},
    {"PcbApi_QueryNet", K(8), ""},
    {"PcbApi_QueryComponent", K(9), ""},
    {"PcbApi_QueryComponentEx", K(9), ""},
    {"PcbApi_QueryComponentSourceLinks", K(9), ""},
    {"PcbApi_QueryDefaultPCB3DModel", K(9), ""},
    {"PcbApi_QueryComponentKind", K(9), ""},
    {"PcbApi_QueryComponentChannelOffset", K(9), ""},
    {"PcbApi_QueryPolygon", K(10) | K(26), ""},
    {"PcbApi_QueryRegion", K(11), ""},
    {"PcbApi_QueryDimension", K(13), ""},
    {"PcbApi_QueryExtDimension", K(13), ""},
    {"PcbApi_References_Count", K(13), ""},
    {"PcbApi_References_At", K(13), ""},
    {"PcbApi_QueryCoordinate", K(14), ""},
    {"PcbApi_QueryClass", K(15), ""},
    {"PcbApi_GetMemberFromClassAt", K(15), ""},
    {"PcbApi_AddMemberToClass", K(15), ""},
    {"PcbApi_RemoveAllMembersFromClass", K(15), ""},
    {"PcbApi_QueryRule", K(16), ""},
    {"PcbApi_QueryManualFromTo", K(17), ""},
    {"PcbApi_QueryViolation", K(19), ""},
    {"PcbApi_QueryEmbedded", K(20), ""},
    {"PcbApi_QueryEmbeddedBoard", K(21), ""},
    {"PcbApi_QuerySplitPlane", K(22), ""},
    {"PcbApi_QueryBoard", cBoardOnly, ""},
    {"PcbApi_QueryBoardGridsEx", cBoardOnly, ""},
    {"PcbApi_QueryBoardSplitPlaneMode", cBoardOnly, ""},
    {"PcbApi_QueryBoardLayerPairsCount", cBoardOnly, ""},
    {"PcbApi_QueryBoardLayerPairAt", cBoardOnly, ""},
    {"PcbApi_QueryBoardEngineeringChangeOrderOptions", cBoardOnly, ""},
    {"PcbApi_QueryBoardOutputOptions", cBoardOnly, "Output"},
    {"PcbApi_QueryBoardOutputOptionsPlotLayers", cBoardOnly, "Plot"},
    {"PcbApi_QueryBoardOutputOptionsFlipLayers", cBoardOnly, "Flip"},
    {"PcbApi_QueryBoardGerberOptions", cBoardOnly, ""},
    {"PcbApi_QueryBoardPrinterOptions", cBoardOnly, "Printer"},
    {"PcbApi_QueryBoardPrinterOptionsPlotterPen", cBoardOnly, ""},
    {"PcbApi_QueryBoardPrinterOptionsCompositeLayer", cBoardOnly, ""},
    {"PcbApi_QueryBoardAdvancedPlacerOptions", cBoardOnly, ""},
    {"PcbApi_QueryBoardExternalDielectrics", cBoardOnly, ""},
    {"PcbApi_QueryBoardLayerInfo", cBoardOnly, ""},
    {"PcbApi_QueryLayer", cLayerOnly, ""},
    {"PcbApi_QueryInternalPlane", cLayerOnly, ""},
    {"PcbApi_QueryLayerDielectric", cLayerOnly, ""},
};
// Checks only the number of rows. A name that differs from its entry in cPcbApiNames still
// compiles, but leaves that entry point without a row.
static_assert(std::size(cSpecs) == 69);

// The index-to-row table is built on the first call and kept. Index must belong to a name listed
// in cSpecs, because every other slot holds null and the result is dereferenced.
const TSpec& SpecOf(TPcbApiIndex Index) {
  static const auto table = [] {
    std::vector<const TSpec*> t(design::cPcbApiCount, nullptr);
    for (const TSpec& s : cSpecs)
      for (int i = 0; i < design::cPcbApiCount; ++i)
        if (std::strcmp(design::cPcbApiNames[i], s.Name) == 0) t[static_cast<size_t>(i)] = &s;
    return t;
  }();
  return *table[static_cast<size_t>(Index)];
}

bool IsHandleName(const char* N) { return std::strcmp(N, "H") == 0 || std::strcmp(N, "BoardHandle") == 0; }
// These names select an element only when passed by value. The same name on a pointer argument is
// an ordinary value, so callers test the argument's type as well.
bool IsIndexName(const char* N) {
  for (const char* i : {"Layer", "LayerNumber", "Index", "PlotLayer", "Pen"})
    if (std::strcmp(N, i) == 0) return true;
  return false;
}
// Computed from the board, or standing for something else, rather than kept as a field.
bool IsDerivedName(const std::string& N) {
  // Only FieldsOfKind asks this, to keep such names out of what a board file may set. A name that
  // gains its own branch in Run may need adding here too.
  return N == "PreviousLayer" || N == "NextLayer" || N == "Segments" || N == "Member" || N == "FileName" ||
         N == "Count" || N == "BoardText";
}

// Opening order matters: the back is the current board, and searches run from the back so that
// newer boards win. The list holds a reference to each open board.
std::vector<IPtr<TBoard>>& Boards() {
  static std::vector<IPtr<TBoard>> boards;
  return boards;
}
// Stays null until the first cControlServer command, and callers test for that before using it.
IPtr<TServer>& Server() {
  static IPtr<TServer> server;
  return server;
}
bool gLogging = false;
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// A null Board means the handle was not found. A Board with a null Object means the handle names
// the board itself. Both pointers are borrowed and rely on the open board staying in the list
// during the call.
struct TTarget {
  TBoard* Board = nullptr;
  TPrimitive* Object = nullptr;
};
// The newest open board that knows the handle, as its own or an object's.
TTarget Find(int64_t Handle) {
  for (auto it = Boards().rbegin(); it != Boards().rend(); ++it) {
    if (static_cast<int64_t>((*it)->Handle) == Handle) return {it->Get(), nullptr};
    // Object handles are looked up only when positive, so a negative number is not turned into a
    // huge unsigned one by the cast.
    if (Handle > 0)
      if (IPtr<TPrimitive> o = (*it)->ObjectByHandle(static_cast<uintptr_t>(Handle))) return {it->Get(), o.Get()};
  }
  return {};
}

// The value a field answers when nothing gave it: a layer's copper and dielectric and the board's outer
// dielectrics as a new board has them (1.4mil of copper over 12.6mil of FR-4 core, dielectric constant 4.8).
std::string DefaultOf(const std::string& Key) {
  static const std::map<std::string, std::string> defaults = {
      {"FontName", "Arial"},        {"FontValue", "200000"},    {"NetName", "(No Net)"},
      {"CopperThickness", "14000"}, {"Material", "FR-4"},       {"DielectricType", "1"},
      {"Constant", "4.8"},          {"Height", "126000"},       {"TopMaterial", "FR-4"},
      {"TopType", "1"},             {"TopConstant", "4.8"},     {"TopHeight", "126000"},
      {"BottomMaterial", "FR-4"},   {"BottomType", "1"},        {"BottomConstant", "4.8"},
      {"BottomHeight", "126000"}};
  // The key is matched whole, with its prefix and index suffix. FontName has a default, but
  // FontName[2] has none and gives an empty text, which reads as 0 for a number.
  auto it = defaults.find(Key);
  return it == defaults.end() ? std::string() : it->second;
}

// A stored value wins even when it is empty. The default applies only while the key is absent.
std::string Get(const TFields& F, const std::string& Key) {
  auto it = F.find(Key);
  return it == F.end() ? DefaultOf(Key) : it->second;
}

// Text without leading digits gives 0 and trailing text is ignored, so "12abc" gives 12.
int64_t IntOf(const std::string& S) { return std::strtoll(S.c_str(), nullptr, 10); }

// Moves one argument between its pointer and the field Key.
void Exchange(TArg& A, TFields& F, const std::string& Key, bool Read, const char* Name) {
  // Name is the bare argument name, while Key may carry a prefix and an index. Comparing Name lets
  // a Data argument be recognised as a 4096-byte block whatever its key looks like.
  const bool data = std::strcmp(Name, "Data") == 0;
  if (!Read) {
    switch (A.Type) {
      // Values passed by value can only be written. The read half skips them because there is no
      // place to put an answer.
      case TArg::kByte: case TArg::kInt: F[Key] = std::to_string(A.Value); break;
      case TArg::kByteP:
        F[Key] = data ? std::string(static_cast<char*>(A.Pointer), 4096)
                      : std::to_string(*static_cast<uint8_t*>(A.Pointer));
        break;
      case TArg::kWordP: F[Key] = std::to_string(*static_cast<uint16_t*>(A.Pointer)); break;
      case TArg::kIntP: F[Key] = std::to_string(*static_cast<int32_t*>(A.Pointer)); break;
      case TArg::kUIntP: F[Key] = std::to_string(*static_cast<uint32_t*>(A.Pointer)); break;
      case TArg::kRealP: F[Key] = RealText(*static_cast<double*>(A.Pointer)); break;
      // Only the ID of the layer is kept, and reading sets only the ID in the caller's structure.
      case TArg::kLayerP: F[Key] = std::to_string(static_cast<design::TV7_Layer*>(A.Pointer)->ID); break;
      case TArg::kTextP: {
        auto* p = static_cast<uint8_t*>(A.Pointer);
        // The first byte holds the text's length. It is limited to Capacity so that a length byte
        // larger than the buffer does not read past its end: 200 with a Capacity of 30 takes 30
        // characters.
        const int n = p[0] > A.Capacity ? A.Capacity : p[0];
        F[Key] = std::string(reinterpret_cast<char*>(p + 1), static_cast<size_t>(n));
        break;
      }
      case TArg::kRecordP: F[Key] = std::string(static_cast<char*>(A.Pointer), sizeof(design::TPcbRecord27)); break;
      // Segments live in the object and not in its text fields, so Run sends them to
      // ExchangeSegments.
      case TArg::kSegmentsP: break;
    }
    return;
  }
  const std::string v = Get(F, Key);
  switch (A.Type) {
    case TArg::kByte: case TArg::kInt: case TArg::kSegmentsP: break;
    case TArg::kByteP:
      if (data) {
        // Clearing the block first means that a shorter or missing field leaves zeros behind it
        // and not the caller's old bytes.
        std::memset(A.Pointer, 0, 4096);
        std::memcpy(A.Pointer, v.data(), std::min<size_t>(v.size(), 4096));
      } else {
        *static_cast<uint8_t*>(A.Pointer) = static_cast<uint8_t>(IntOf(v));
      }
      break;
    // Numbers are narrowed to the argument's width by the cast. A field of 65537 read into a
    // 16-bit argument gives 1.
    case TArg::kWordP: *static_cast<uint16_t*>(A.Pointer) = static_cast<uint16_t>(IntOf(v)); break;
    case TArg::kIntP: *static_cast<int32_t*>(A.Pointer) = static_cast<int32_t>(IntOf(v)); break;
    case TArg::kUIntP: *static_cast<uint32_t*>(A.Pointer) = static_cast<uint32_t>(IntOf(v)); break;
    // Text that does not parse as a real number answers 0.
    case TArg::kRealP: *static_cast<double*>(A.Pointer) = RealFromText(v).value_or(0); break;
    case TArg::kLayerP: static_cast<design::TV7_Layer*>(A.Pointer)->ID = static_cast<uint32_t>(IntOf(v)); break;
    case TArg::kTextP: {
      auto* p = static_cast<uint8_t*>(A.Pointer);
      // The length byte and the copy below both rely on the cut text being no longer than
      // Capacity, which itself must fit one byte.
      const std::string cut = design::TPcbString<255>::CutText(v, A.Capacity);
      p[0] = static_cast<uint8_t>(cut.size());
      std::memcpy(p + 1, cut.data(), cut.size());
      break;
    }
    case TArg::kRecordP:
      std::memset(A.Pointer, 0, sizeof(design::TPcbRecord27));
      std::memcpy(A.Pointer, v.data(), std::min(v.size(), sizeof(design::TPcbRecord27)));
      break;
  }
}

void ExchangeSegments(TArg& A, TPrimitive& O, bool Read) {
  auto* s = static_cast<TPolySegment*>(A.Pointer);
  if (Read) {
    // Each slot of the caller's array is filled, those past the object's last segment with empty
    // ones, so no old segment remains there to be taken for a real one.
    for (int i = 0; i < design::cPolySegmentCount; ++i)
      s[i] = static_cast<size_t>(i) < O.Segments.size() ? O.Segments[static_cast<size_t>(i)] : TPolySegment{};
    return;
  }
  // The caller passes a full array without a count, so the length is found by dropping empty
  // segments from the end. An empty one in the middle stays: with slots 0, 1 and 3 in use, n ends
  // at 4 and slot 2 is stored as it is.
  int n = design::cPolySegmentCount;
  while (n > 0 && std::memcmp(&s[n - 1], &cEmptySegment, sizeof(TPolySegment)) == 0) --n;
  O.Segments.assign(s, s + n);
}

// The legacy numbers of a layer's neighbours in the board's electrical stack; 0 at its ends, and 255 for
// a layer outside it, which so never counts as the stack's first.
std::pair<int, int> Neighbours(const TBoard& B, int Legacy) {
  // Layers without a legacy number are left out before the search, so a neighbour is the nearest
  // layer that has one. For a stack of 1, 5, 9, layer 5 gives {1, 9} and layer 1 gives {0, 5}.
  std::vector<int> stack;
  for (design::TV7_Layer l : B.ElectricalStack)
    if (design::IsValidV6Layer(l)) stack.push_back(design::ToV6Layer(l));
  for (size_t i = 0; i < stack.size(); ++i)
    if (stack[i] == Legacy) return {i == 0 ? 0 : stack[i - 1], i + 1 == stack.size() ? 0 : stack[i + 1]};
  return {255, 255};
}

// Formats an argument for the log by reading through its pointer, with the same length limit on
// texts as Exchange. Large blocks are shown only by size.
std::string ArgText(const TArg& A, const char* Name) {
  switch (A.Type) {
    case TArg::kByte: case TArg::kInt: return std::to_string(A.Value);
    case TArg::kByteP:
      if (std::strcmp(Name, "Data") == 0) return "{4096 bytes}";
      return std::to_string(*static_cast<uint8_t*>(A.Pointer));
    case TArg::kWordP: return std::to_string(*static_cast<uint16_t*>(A.Pointer));
    case TArg::kIntP: return std::to_string(*static_cast<int32_t*>(A.Pointer));
    case TArg::kUIntP: return std::to_string(*static_cast<uint32_t*>(A.Pointer));
    case TArg::kRealP: return RealText(*static_cast<double*>(A.Pointer));
    case TArg::kLayerP: return std::to_string(static_cast<design::TV7_Layer*>(A.Pointer)->ID);
    case TArg::kTextP: {
      auto* p = static_cast<uint8_t*>(A.Pointer);
      const int n = p[0] > A.Capacity ? A.Capacity : p[0];
      return "\"" + std::string(reinterpret_cast<char*>(p + 1), static_cast<size_t>(n)) + "\"";
    }
    case TArg::kSegmentsP: {
      auto* s = static_cast<TPolySegment*>(A.Pointer);
      int n = design::cPolySegmentCount;
      while (n > 0 && std::memcmp(&s[n - 1], &cEmptySegment, sizeof(TPolySegment)) == 0) --n;
      return "{" + std::to_string(n) + " segments}";
    }
    case TArg::kRecordP: return "{27 bytes}";
  }
  return "";
}

// Works in stages: sort the arguments into direction, handle, index and values, resolve the
// target, check its kind, serve the special calls, then exchange what is left. It answers 1 for a
// refused call and 0 for a completed one, except for the two calls that return a handle or an
// object kind.
int32_t Run(TPcbApiIndex Index, const char* const* Names, TArg* Args, int Count) {
  const TSpec& spec = SpecOf(Index);
  const std::string name = spec.Name;
  int direction = -1;
  int64_t handle = 0;
  int64_t index = -1;
  bool byValueValues = false;
  // The comparisons with kInt rely on kByte and kInt standing first in TArg::TType, which makes
  // them the by-value types.
  for (int i = 0; i < Count; ++i) {
    if (std::strcmp(Names[i], "Dir") == 0) direction = static_cast<int>(Args[i].Value);
    else if (IsHandleName(Names[i])) handle = Args[i].Value;
    else if (IsIndexName(Names[i]) && Args[i].Type <= TArg::kInt) index = Args[i].Value;
    else if (Args[i].Type <= TArg::kInt) byValueValues = true;
  }
  // A call without Dir is taken as a write if it passes a value other than a handle or an index by
  // value, and otherwise as a read. A negative Dir is treated as absent, while 2 or more is
  // refused.
  if (direction < 0) direction = byValueValues ? 0 : 1;
  if (direction != 0 && direction != 1) return 1;
  const bool read = direction == 1;

  // Must come before the handle lookup, because this call has no handle to resolve. The name has
  // to match exactly, the newest match wins, and 0 means that no open board has it.
  if (name == "PcbApi_GetBoardHandleFromFullFileName") {
    auto* p = static_cast<uint8_t*>(Args[0].Pointer);
    const std::string file(reinterpret_cast<char*>(p + 1), std::min<int>(p[0], 255));
    for (auto it = Boards().rbegin(); it != Boards().rend(); ++it)
      if ((*it)->FileName() == file) return static_cast<int32_t>((*it)->Handle);
    return 0;
  }

  TTarget target = Find(handle);
  // An object id answers "no object" for a handle that names none.
  if (!target.Board) return name == "PcbApi_GetObjectIdFromObjectHandle" ? 0 : 1;
  const int kind = target.Object ? static_cast<int>(target.Object->Kind()) : cBoardKind;
  // A layer call needs the handle of the board itself, not of an object on it, and a layer number
  // from 0 to cV6_LayerCount - 1.
  if (spec.Kinds == cLayerOnly) {
    if (target.Object || index < 0 || index >= design::cV6_LayerCount) return 1;
  } else if (!(spec.Kinds & K(kind))) {
    return 1;
  }
  TPrimitive* object = target.Object;
  TBoard& board = *target.Board;

  // The kind number is the answer here, so a board's handle gives 25.
  if (name == "PcbApi_GetObjectIdFromObjectHandle") return kind;
  // These calls check the handle and its kind, then succeed without changing anything.
  if (name == "PcbApi_QueryObjectImport_FromUser" || name == "PcbApi_QueryObjectGraphicallyInvalidate") return 0;
  // The special calls below take their arguments by position, so they depend on the argument order
  // in the generated signatures.
  if (name == "PcbApi_GetMemberFromClassAt") {
    if (index < 0 || index >= static_cast<int64_t>(object->Members.size())) return 1;
    static_cast<design::TPcbString<255>*>(Args[2].Pointer)->Set(object->Members[static_cast<size_t>(index)]);
    return 0;
  }
  if (name == "PcbApi_AddMemberToClass") {
    // Appended without a search, so adding the same name twice stores it twice.
    object->Members.push_back(static_cast<design::TPcbString<255>*>(Args[1].Pointer)->Get());
    return 0;
  }
  if (name == "PcbApi_RemoveAllMembersFromClass") {
    object->Members.clear();
    return 0;
  }
  if (name == "PcbApi_QueryBoardLayerPairsCount") {
    auto* count = static_cast<int32_t*>(Args[1].Pointer);
    // Writing a smaller count drops pairs from the end, and a larger one appends pairs without
    // fields. The limit of 1000 is tested before the resize, so a wild count cannot trigger a huge
    // allocation.
    if (read) *count = static_cast<int32_t>(board.LayerPairs.size());
    else if (*count < 0 || *count > 1000) return 1;
    else board.LayerPairs.resize(static_cast<size_t>(*count));
    return 0;
  }
  if (name == "PcbApi_GetDesignatorDisplayString") {
    auto* buffer = static_cast<design::TPcbString<255>*>(Args[0].Pointer);
    // A stored DisplayString is used even when empty. Only when it is absent does the object's
    // Text stand in for it.
    auto it = object->Fields.find("DisplayString");
    buffer->Set(it != object->Fields.end() ? it->second : Get(object->Fields, "Text"));
    return 0;
  }

  TFields* fields = object ? &object->Fields : &board.Fields;
  if (spec.Kinds == cLayerOnly) fields = &board.LayerFields[static_cast<int32_t>(index)];
  std::string suffix;
  if (name == "PcbApi_QueryBoardLayerPairAt") {
    // A pair must exist before it can be read or written, so the count is set first: after a count
    // of 2, indexes 0 and 1 are accepted.
    if (index < 0 || index >= static_cast<int64_t>(board.LayerPairs.size())) return 1;
    fields = &board.LayerPairs[static_cast<size_t>(index)];
  } else if (index >= 0 && spec.Kinds != cLayerOnly) {
    // Index 3 turns the field Name into Name[3]. Layers and layer pairs need no suffix because
    // each has its own field map.
    suffix = "[" + std::to_string(index) + "]";
  }
  for (int i = 0; i < Count; ++i) {
    const char* n = Names[i];
    // Arguments that chose the target or the direction are not values and must not be stored as
    // fields.
    if (std::strcmp(n, "Dir") == 0 || IsHandleName(n) || (IsIndexName(n) && Args[i].Type <= TArg::kInt)) continue;
    TArg& a = Args[i];
    if (a.Type == TArg::kSegmentsP) {
      ExchangeSegments(a, *object, read);
    } else if (std::strcmp(n, "BoardText") == 0 && !object) {
      // The board's text is its file name, which only opening a file sets.
      if (read) static_cast<design::TPcbString<255>*>(a.Pointer)->Set(board.FileName());
    } else if (std::strcmp(n, "PreviousLayer") == 0 || std::strcmp(n, "NextLayer") == 0) {
      // The stack is the board's own: written links change nothing.
      if (read) {
        // The index was checked as a layer number above, and only the two answers that fit one
        // byte are written back: a legacy number, 0 or 255.
        auto [previous, next] = Neighbours(board, static_cast<int>(index));
        *static_cast<uint8_t*>(a.Pointer) = static_cast<uint8_t>(n[0] == 'P' ? previous : next);
      }
    } else if (std::strcmp(n, "Name") == 0 && spec.Kinds == cLayerOnly && read && !fields->count("Name")) {
      // A layer that was never named answers its built-in name. This is tested before Exchange,
      // which would give an empty text for the missing field.
      static_cast<design::TPcbString<255>*>(a.Pointer)->Set(design::cLayerStrings[index]);
    } else {
      Exchange(a, *fields, spec.Prefix + std::string(n) + suffix, read, n);
    }
  }
  return 0;
}

}  // namespace

// The entry for every served call. Logging comes after Run so that output arguments appear with
// the values the caller receives, and refused calls are logged as well.
int32_t Dispatch(TPcbApiIndex Index, const char* const* Names, TArg* Args, int Count) {
  int32_t result = 1;
  try {
    result = Run(Index, Names, Args, Count);
  } catch (const std::exception&) {
    result = 1;  // nothing escapes into the caller
  }
  if (gLogging) {
    std::string line = std::string(design::cPcbApiNames[Index]) + "(";
    for (int i = 0; i < Count; ++i) line += (i ? ", " : "") + ArgText(Args[i], Names[i]);
    Log().push_back(line + ") = " + std::to_string(result));
  }
  return result;
}

// The arguments are not handed over, so the log line has empty parentheses whatever the caller
// passed.
int32_t Unused(TPcbApiIndex Index) {
  if (gLogging) Log().push_back(std::string(design::cPcbApiNames[Index]) + "() = 1");
  return 1;
}

const TSignature* SignatureOf(TPcbApiIndex Index) {
  int count = 0;
  const TSignature* s = Signatures(count);
  for (int i = 0; i < count; ++i)
    if (s[i].Index == Index) return &s[i];
  return nullptr;
}

// Derives the permitted board-file fields from the same rows and signatures that Run uses, so the
// names match the keys Run builds. A key produced by several calls keeps the type of the last row
// that has it.
std::map<std::string, std::string> FieldsOfKind(int32_t Kind) {
  std::map<std::string, std::string> result;
  for (const TSpec& spec : cSpecs) {
    // The layer kind is -1 and must be singled out before K is applied, since a shift by a
    // negative count is undefined.
    const bool wanted = Kind == cLayerKind ? spec.Kinds == cLayerOnly
                                           : spec.Kinds != cLayerOnly && (spec.Kinds & K(Kind)) != 0;
    if (!wanted) continue;
    int index = 0;
    while (index < design::cPcbApiCount && std::strcmp(design::cPcbApiNames[index], spec.Name) != 0) ++index;
    // Each row in cSpecs needs a generated signature, because the result is used directly below.
    const TSignature* s = SignatureOf(static_cast<TPcbApiIndex>(index));
    bool indexed = false;
    // An index passed by value makes every field of the call an indexed one. A type that starts
    // with P is a pointer, so an index name with such a type is a value.
    for (int i = 0; i < s->Count; ++i)
      if (IsIndexName(s->Names[i]) && s->Types[i][0] != 'P') indexed = true;
    if (std::strcmp(spec.Name, "PcbApi_QueryBoardLayerPairAt") == 0) continue;  // the [LayerPair N] sections
    for (int i = 0; i < s->Count; ++i) {
      const std::string n = s->Names[i];
      const std::string type = s->Types[i];
      if (n == "Dir" || IsHandleName(n.c_str()) || (IsIndexName(n.c_str()) && type[0] != 'P')) continue;
      if (IsDerivedName(n) || n == "Buffer") continue;
      // The empty brackets stand for any index. Layer fields go without them, because the section
      // they stand in already names the layer.
      result[spec.Prefix + n + (indexed && Kind != cLayerKind ? "[]" : "")] =
          type == "uint8_t" ? "PB" : type == "int32_t" ? "PI" : type == "uint8_t*" ? "Data" : type;
    }
  }
  // No argument carries this name. It is the field that PcbApi_GetDesignatorDisplayString looks
  // for, so it has to be added by hand.
  if (Kind == 5) result["DisplayString"] = "PS255";
  return result;
}

void* ExportAddress(const std::string& Name) {
  // The control export is answered here, ahead of the search through the generated table.
  if (Name == "KelvraControl") return reinterpret_cast<void*>(&KelvraControl);
  int count = 0;
  const TExportEntry* table = ExportTable(count);
  for (int i = 0; i < count; ++i)
    if (Name == table[i].Name) return table[i].Address;
  return nullptr;
}

int32_t AddOpenBoard(IPtr<TBoard> Board) {
  // A board's handle is one that no other open board uses, neither for itself nor for an object.
  uintptr_t handle = TBoard::cHandle;
  // Counts upward from TBoard::cHandle, checking the new board's own objects too. If the first
  // board holds cHandle, the next gets cHandle + 1 unless an object has that number. Handles of
  // closed boards may be given out again.
  auto used = [&](uintptr_t h) {
    if (Board->ObjectByHandle(h)) return true;
    for (const auto& b : Boards())
      if (b->Handle == h || b->ObjectByHandle(h)) return true;
    return false;
  };
  while (used(handle)) ++handle;
  Board->Handle = handle;
  // The server must receive the board before the next line moves it into the list and leaves Board
  // empty.
  if (Server()) Server()->SetBoard(Board);
  Boards().push_back(std::move(Board));
  return static_cast<int32_t>(handle);
}

namespace {
// The server follows the boards: the one opened last, or an empty one of its own once none is open.
void ServeCurrentBoard() {
  // Before the first cControlServer there is no server to update, and the list may then stay
  // empty.
  if (!Server()) return;
  // AddOpenBoard hands the new board to the server itself, so this branch needs no SetBoard.
  if (Boards().empty()) AddOpenBoard(classlib::MakeInterfaced<TBoard>("Board.qbd"));
  else Server()->SetBoard(CurrentBoard());
}
}  // namespace

IPtr<TServer> ModuleServer() { return Server(); }

// The file is loaded before the list is touched, so an exception leaves the open boards and the
// current one unchanged.
int32_t OpenBoard(const std::string& FileName) { return AddOpenBoard(LoadBoardFile(FileName)); }

bool CloseBoard(int32_t Handle) {
  auto& boards = Boards();
  for (auto it = boards.begin(); it != boards.end(); ++it)
    if (static_cast<int32_t>((*it)->Handle) == Handle) {
      // Erasing invalidates the iterator, so the function returns without continuing the loop. If
      // the closed board was the current one, the one opened before it takes over.
      boards.erase(it);
      ServeCurrentBoard();
      return true;
    }
  return false;
}

// Once a server exists, one new empty board is open afterwards, because the server is given
// something to serve.
void CloseAllBoards() {
  Boards().clear();
  ServeCurrentBoard();
}

IPtr<TBoard> CurrentBoard() { return Boards().empty() ? IPtr<TBoard>() : Boards().back(); }

void SetCallLogging(bool On) { gLogging = On; }
// Refers to the live log, so later calls and ClearCallLog change what the caller sees. Switching
// logging off keeps the lines already collected.
const std::vector<std::string>& CallLog() { return Log(); }
void ClearCallLog() { Log().clear(); }

namespace {
// Returns the full size needed with the terminator, however much was copied, so a call without a
// buffer can ask for the size. "abc" with a Capacity of 3 stores "ab" and returns 4.
int32_t CopyText(const std::string& Text, char* Buffer, int32_t Capacity) {
  if (Buffer && Capacity > 0) {
    const size_t n = std::min(Text.size(), static_cast<size_t>(Capacity - 1));
    std::memcpy(Buffer, Text.data(), n);
    Buffer[n] = '\0';
  }
  return static_cast<int32_t>(Text.size() + 1);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t KelvraControl(int32_t Command, int32_t Handle,
                                                                        const char* Text, char* Buffer,
                                                                        int32_t Capacity) {
  try {
    switch (Command) {
      case cControlOpen:
        // Empties the buffer first, so that text found there after the call comes from this
        // attempt and not an earlier one.
        CopyText("", Buffer, Capacity);
        return OpenBoard(Text ? Text : "");
      case cControlClose: return CloseBoard(Handle) ? 0 : 1;
      case cControlLog: SetCallLogging(Handle != 0); return 0;
      case cControlReadLog: {
        std::string all;
        // Reading does not clear the log, so a caller can ask for the length first and then fetch
        // the same text.
        for (const std::string& line : Log()) all += line + "\n";
        return CopyText(all, Buffer, Capacity);
      }
      case cControlServer: {
        if (!Buffer || Capacity < static_cast<int32_t>(sizeof(void*))) return 1;
        if (!Server()) {
          // Not known to the host's client as a C++ object: the module answers no client of its own.
          Server() = classlib::MakeInterfaced<TServer>(nullptr);
          // A server made after boards were opened has missed their AddOpenBoard calls, so it is
          // given the current board now.
          ServeCurrentBoard();
        }
        // The cast to the interface comes before the copy, because the interface pointer may
        // differ from the object's address. AddRef gives the caller a reference of its own to
        // release, and memcpy puts no alignment demand on Buffer.
        rtl::IServerModule* module = static_cast<rtl::IServerModule*>(Server().Get());
        module->AddRef();
        std::memcpy(Buffer, &module, sizeof module);
        return 0;
      }
      default:
        CopyText("unknown control command " + std::to_string(Command), Buffer, Capacity);
        return 0;
    }
  } catch (const classlib::Exception& e) {
    // Exceptions stop here and do not cross the C boundary. Their text goes to Buffer and the
    // result is 0, which no open board gets from a handle search starting at cHandle.
    CopyText(e.Message(), Buffer, Capacity);
  } catch (const std::exception& e) {
    CopyText(e.what(), Buffer, Capacity);
  }
  return 0;
}

}  // namespace kelvra
