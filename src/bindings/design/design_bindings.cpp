/*
 * Registers the design library's constants, records, events and routine tables with the script
 * engine. RegisterDesignBindings is the way in: it links the library report events, then registers
 * the layer record and constants, then the board unit types, and last runs RegisterTables. The
 * .def tables are included inside that function, so the adapters and using declarations before it
 * are in their reach. These adapters convert between a script's 32-bit integers, variants and
 * records and the native types, and raise an exception for a value they refuse. Set constants pass
 * through CompactSetConstant, which needs its members in ascending order.
 */
#include "bindings/design/design_bindings.h"

#include <type_traits>

#include "bindings/classlib/pointer_list.h"
#include "bindings/design/layer_types.h"
#include "bindings/table.h"
#include "classlib/file_sysutils.h"
#include "design/board_objects.h"
#include "design/board_units.h"
#include "design/library_accessors.h"
#include "design/sch_routines.h"
#include "design/sch_server.h"
#include "design/abstract_supplier.h"
#include "design/supplier_links.h"
#include "design/supplier_search.h"
#include "design/supplier_thread.h"
#include "script/registry.h"
#include "design/layer_set.h"
#include "design/output_generator.h"
#include "design/pcb_board.h"
#include "design/pcb_objects.h"
#include "design/pcb_server.h"
#include "design/recent_expressions.h"
#include "script/comp_wrapper.h"
#include "script/handle_table.h"

// A schematic location goes to scripts as a record (X, Y).
template <>
struct script::bind::IsScriptRecord<design::sch::TLocation> : std::true_type {};

namespace bindings {

namespace {

using classlib::IInterface;
using classlib::IPtr;
using design::IPCB_Factory;
using design::IPCB_LayerIterator;
using design::IPCB_LayerListIterator;
using design::IPCB_LayerSet;
using design::IPCB_LayerSetUtils;
using design::IPCB_LayerUtils;
using design::ILayerValueIterator;
using design::TCustomLayerHash;
using design::TLayerHash;
using design::TLayerToLayer;
using design::TPCB_LayerSetBase;
using design::TSetPartition;
using design::TV7_Layer;
using LayerSetRef = IPtr<IPCB_LayerSet>;

// Scripts hold 32-bit integers; a table holds words.
uintptr_t ToValue(int32_t V) { return static_cast<uintptr_t>(static_cast<intptr_t>(V)); }
// Keeps the low 32 bits. ToValue extends the sign, so -1 becomes a word with all bits set and
// comes back here as -1.
int32_t FromValue(uintptr_t V) { return static_cast<int32_t>(V); }

// A script's values stand for objects only through the engine's handle table.
void FreeScriptValues(TCustomLayerHash& Hash) {
  // The stored word is narrowed to the 32-bit handle before the lookup, which undoes ToValue.
  Hash.FreeValuesBy([](uintptr_t v) { return script::Handles().LookupObject(FromValue(v)); });
}

// Lets a script routine stand where a callback with pointer-sized arguments is expected. An
// int32_t cannot bind to the callback's wider references, so info and data travel through locals;
// AContinue has the right type and is passed straight on.
void ForEachCallback(void (*Fn)(intptr_t&, uintptr_t, uintptr_t&, bool&), int32_t& AInfo, int32_t AKey,
                     int32_t& AData, bool& AContinue) {
  intptr_t info = AInfo;
  uintptr_t data = ToValue(AData);
  Fn(info, ToValue(AKey), data, AContinue);
  // The callback may change both values, so they are copied back, cut to 32 bits. If it throws,
  // the script's variables keep what they had.
  AInfo = static_cast<int32_t>(info);
  AData = FromValue(data);
}

// A method that answers a status and its result last, called as a function whose status is not examined.
template <class I, class R>
R Out(I* Obj, classlib::HRESULT (I::*Method)(R&)) {
  // Value-initialised, so a method that fails without writing its result yields zero or nil rather
  // than an undefined value.
  R result{};
  (Obj->*Method)(result);
  return result;
}
// The type_identity_t wrapper keeps Arg out of template deduction: P comes from the method's
// signature alone, and the argument is then converted to it. Without it, an int passed for a
// parameter of another type would make the deduction conflict.
template <class I, class P, class R>
R Out(I* Obj, classlib::HRESULT (I::*Method)(P, R&), std::type_identity_t<std::decay_t<P>> Arg) {
  R result{};
  (Obj->*Method)(Arg, result);
  return result;
}

// The output framework's classes as the tables name them.
using design::IGeneratedPage;
using design::IOutputGenerator;
using design::TDocumentToPrint;
using design::TGeneratedPage;
using design::TOutputFileMaker;
using design::TOutputGenerator;
using design::TOutputPreferences;
using design::TOutputSettings;
using design::TPageRenderer;
using design::sch::TPellivarExportedInterruptsBuilder;
using design::TEncodedParameterList;

// An interface method's out value as the script's result; a failure code is the script's error.
template <class I, class R>
R CheckedOut(I* Obj, classlib::HRESULT (I::*Method)(R&)) {
  // OleCheck throws on a failure code, so the return below is reached only when the method
  // succeeded.
  R result{};
  classlib::OleCheck((Obj->*Method)(result));
  return result;
}
template <class I, class P, class R>
R CheckedOut(I* Obj, classlib::HRESULT (I::*Method)(P, R&), std::type_identity_t<std::decay_t<P>> Arg) {
  // Arg is taken by its decayed type, so a method whose parameter is a const reference gets one to
  // this function's own copy, which lives until the call returns.
  R result{};
  classlib::OleCheck((Obj->*Method)(Arg, result));
  return result;
}
// A WordBool is an integer whose true may be -1 as well as 1, so it is compared with 0 and not
// with a particular true value.
bool OutWordBool(IOutputGenerator* G, classlib::HRESULT (IOutputGenerator::*Method)(design::WordBool&)) {
  return CheckedOut(G, Method) != 0;
}
IPtr<IOutputGenerator> GeneratorOf(const design::TGeneratorLink* L) { return L->OutputGenerator(); }

// A count a script sets; a negative one is refused, naming what it was for.
int32_t NotNegative(int32_t V, const char* What) {
  if (V < 0) throw classlib::ERangeError(std::string(What) + " cannot be negative (" + std::to_string(V) + ")");
  return V;
}

// The board a generator hands out and its layers, as the tables name them.
using design::TInternalPlane;
using design::TLayerObject;
using design::TPcbBoard;

// A transfer's direction byte: 1 reads from the board editor, any other value writes.
uint8_t TransferDirection(int32_t V) {
  if (V < 0 || V > 255) throw classlib::ERangeError("Transfer: the direction is a byte (" + std::to_string(V) + ")");
  return static_cast<uint8_t>(V);
}

// A byte a script sets; a value outside 0 to 255 is refused, naming what it was for.
uint8_t ByteValue(int32_t V, const char* What) {
  if (V < 0 || V > 255) throw classlib::ERangeError(std::string(What) + " is a byte: 0 to 255 (" + std::to_string(V) + ")");
  return static_cast<uint8_t>(V);
}

// A unit as scripts pass it: any value other than metric counts as imperial.
design::TUnit Unit(int32_t U) { return U == design::eMetric ? design::eMetric : design::eImperial; }

// The schematic editor's objects as a script's list holds them: by their handles, read back as the objects. An
// object of no class of this module could not be found again from a handle, so it is refused rather than left
// out.
classlib::TObject* SchObject(const IPtr<design::sch::ISch_BasicContainer>& O) {
  // This casts across from the interface to the class behind it. A null reference gives null here
  // as well and is refused in the same way.
  auto* object = dynamic_cast<classlib::TObject*>(O.Get());
  if (!object) throw classlib::Exception("The schematic editor's object is not one a script's list can hold");
  return object;
}

// The caller owns the list but not the objects, which it holds by handle. If SchObject throws
// partway, the unique_ptr frees the unfinished list.
std::unique_ptr<TList> ObjectList(const design::sch::TObjectRefs& Objects) {
  auto list = std::make_unique<TList>();
  for (const auto& o : Objects) list->AddObject(SchObject(o));
  return list;
}

// Adds to what Result already holds. The first loop calls SchObject only for its exception: if the
// second of three objects is refused, Result has not yet gained the first.
void FindAllInto(design::sch::ISch_BasicContainer* O, int32_t Id, int32_t Depth, TList& Result) {
  design::sch::TObjectRefs found;
  design::sch::FindAllObjectsByIDAndDepth(O, Id, Depth, found);
  for (const auto& o : found) SchObject(o);  // all or none
  for (const auto& o : found) Result.AddObject(SchObject(o));
}

// A set of TSkipOption as a script gives it; an element past eSkipAttributes is refused.
uint32_t SkipOptionSet(script::bind::TSmallSet Set) {
  // 0x1F covers bits 0 to 4. A set holding element 5 has mask 0x20, which leaves a bit outside and
  // is refused.
  if (Set.Mask & ~0x1Fu) throw classlib::ERangeError("SkipOptions: a set of TSkipOption holds elements 0 to 4 only");
  return Set.Mask;
}

// The board editor's handles reach scripts as the integers the editor gave them.
uintptr_t Handle(int32_t P) { return static_cast<uintptr_t>(static_cast<uint32_t>(P)); }

using TCoordRectRecord = script::bind::TRecordBinding<design::TCoordRect>;

// The interface a script's variable holds, taken from it: the variable is nil afterwards.
template <class I>
IPtr<I> TakenInterface(script::Variant& A) {
  script::TMarshalScratch scratch;
  IPtr<I> object = script::bind::FromScript<IPtr<I>>(A, scratch);
  // A is overwritten only after the conversion, since clearing it first would leave nothing to
  // take. If the conversion throws, the script's variable keeps its value.
  A = script::Variant::Unknown(nullptr);
  return object;
}

// The TCoordRect record a script passes; anything else is an error naming the parameter.
design::TCoordRect& CoordRect(const script::Variant& V, const char* Name) {
  // The reference returned points into the script's own record, so what is written through it is
  // seen by the script. It must not be kept longer than that record lives.
  auto* record = dynamic_cast<TCoordRectRecord::TWrapper*>(script::VarToObject(V.Deref()));
  if (!record) throw classlib::EConvertError(std::string(Name) + " is not a TCoordRect");
  return record->Value;
}

// The default layer names as a constant array indexed by legacy layer number 0 .. 82.
script::Variant LayerStringsArray() {
  // The bound is a lower index and a count, so the last element is at cV6_LayerCount - 1, where
  // the loop ends.
  script::TVarArray* a = script::TVarArray::Create({script::TVarBound{0, design::cV6_LayerCount}});
  for (int32_t i = 0; i < design::cV6_LayerCount; ++i) *a->Element1(i) = script::Variant(design::cLayerStrings[i]);
  return script::Variant::Array(a);
}

// A filter-expression list a script frees is saved to the options store first (its Destroy saves); it is
// freed even when the store fails.
void SaveAndFree(design::TRecentExpressionList* L) {
  // The check comes before ownership is taken, so a list that is refused is neither saved nor
  // deleted and stays with its owner.
  if (!script::ScriptOwnsObject(L))
    throw classlib::Exception("Free refused: the script did not create this " + L->ClassName());
  std::unique_ptr<design::TRecentExpressionList> owned(L);
  owned->SaveToOptions();
}

// The .def files are expanded here as code of this function. The using declarations inside a block
// serve the tables of that block alone; a class that several blocks name belongs with the ones at
// the top of the namespace.
void RegisterTables() {
  {
    QB_UNIT(RT_PCB)
#include "bindings/design/rt_pcb.def"
  }
  {
    QB_UNIT(RT_PCBProcs)
#include "bindings/design/rt_pcbprocs.def"
  }
  {
    QB_UNIT(RT_PCBProcs)
#include "bindings/design/board_units.def"
  }
  {
    QB_UNIT(Pcbclass)
#include "bindings/design/pcbclass.def"
#include "bindings/design/pcb_board.def"
  }
  {
    QB_UNIT(Rt_AbstractOutput)
#include "bindings/design/rt_abstractoutput.def"
  }
  // A script descendant's file maker and page renderer, linked as events.
  script::bind::RegisterEvent<TOutputGenerator>("OnGenerate", &TOutputGenerator::OnGenerate);
  script::bind::RegisterEvent<TOutputGenerator>("OnReturnDocumentKind", &TOutputGenerator::OnReturnDocumentKind);
  script::bind::RegisterEvent<TOutputGenerator>("OnSetupPageParameters", &TOutputGenerator::OnSetupPageParameters);
  script::bind::RegisterEvent<TOutputGenerator>("OnRenderPage", &TOutputGenerator::OnRenderPage);
  {
    QB_UNIT(Rt_Schematic)
#include "bindings/design/sch_routines.def"
  }
  {
    QB_UNIT(RT_SupplierManager)
#include "bindings/design/supplier_links.def"
  }
  {
    QB_UNIT(RT_Supplier)
#include "bindings/design/supplier_search.def"
  }
  {
    QB_UNIT(Rt_Schematic)
#include "bindings/design/sch_objects.def"
  }
  {
    QB_UNIT(Rt_RecentExpressions)
    using design::TRecentExpression;
    using design::TRecentExpressionList;
    using design::TFavoriteExpressionList;
#include "bindings/design/recent_expressions.def"
  }
  {
    using design::TLibraryReportInfo;
    using design::TModelDatafile;
    using design::TServerModel;
    using classlib::MakeInterfaced;
#include "bindings/design/library_models.def"
#include "bindings/design/library_internal.def"
  }
}

// Gives scripts several views of one 32-bit ID. Only ID is stored: the accessors compute their
// value from it and write back into it, so setting one can change what others read.
void RegisterLayerRecord() {
  using L = TV7_Layer;
  // Replaces one bit field and leaves the rest. Bits of v beyond the mask are dropped: on
  // 0x01000002, writing 0x101 with shift 16 and mask 0xFF gives 0x01010002.
  auto bits = [](uint32_t& id, int shift, uint32_t mask, int64_t v) {
    id = (id & ~(mask << shift)) | ((static_cast<uint32_t>(v) & mask) << shift);
  };
  // Ord replaces the whole ID. Species and N both write the low 16 bits. Genus is the byte at bit
  // 16 and Family the byte at bit 24, and Flags writes those two together. The two DEBUG accessors
  // overlap the others too: one writes the low byte, the other the 16 bits from bit 8.
  TLayerRecord("TV7_Layer")
      .Field("ID", &L::ID)
      .Accessor("Ord", [](const L& l) { return l.Ord(); }, [](L& l, int64_t v) { l.ID = static_cast<uint32_t>(v); })
      .Accessor("Species", [](const L& l) { return l.Species(); }, [=](L& l, int64_t v) { bits(l.ID, 0, 0xFFFF, v); })
      .Accessor("N", [](const L& l) { return l.N(); }, [=](L& l, int64_t v) { bits(l.ID, 0, 0xFFFF, v); })
      .Accessor("Genus", [](const L& l) { return l.Genus(); }, [=](L& l, int64_t v) { bits(l.ID, 16, 0xFF, v); })
      .Accessor("Family", [](const L& l) { return l.Family(); }, [=](L& l, int64_t v) { bits(l.ID, 24, 0xFF, v); })
      .Accessor("Flags", [](const L& l) { return l.Flags(); }, [=](L& l, int64_t v) { bits(l.ID, 16, 0xFFFF, v); })
      .Accessor("DEBUG_V6_LAYER", [](const L& l) { return l.DEBUG_V6_LAYER(); },
                [=](L& l, int64_t v) { bits(l.ID, 0, 0xFF, v); })
      .Accessor("DEBUG_V6_LAYER_VALID_IF_ZERO", [](const L& l) { return l.DEBUG_V6_LAYER_VALID_IF_ZERO(); },
                [=](L& l, int64_t v) { bits(l.ID, 8, 0xFFFF, v); });
}

void Constant(const std::string& name, const script::Variant& value) {
  script::bind::RegisterConstant(name, value);
}

void RegisterLayerConstants() {
  // A name's position is its value: eV7_NoLayer is 0 and eMidLayers is 2, so a name put in the
  // middle renumbers those after it. Fewer names than cPartitionCount would leave null pointers at
  // the end for the loop to pass on.
  static const char* const partitions[design::cPartitionCount] = {
      "eV7_NoLayer", "eV7_TopLayer", "eMidLayers", "eV7_BottomLayer", "eInternalPlaneLayers", "eMechanicalLayers",
      "eV7_TopOverlay", "eV7_BottomOverlay", "eV7_TopPaste", "eV7_BottomPaste", "eV7_TopSolder", "eV7_BottomSolder",
      "eV7_DrillGuide", "eV7_KeepOutLayer", "eV7_DrillDrawing", "eV7_MultiLayer", "eV7_ConnectLayer",
      "eV7_BackGroundLayer", "eV7_DRCErrorLayer", "eV7_HighlightLayer", "eV7_GridColor1", "eV7_GridColor10",
      "eV7_PadHoleLayer", "eV7_ViaHoleLayer", "eV7_TopPadMasterPlot", "eV7_BottomPadMasterPlot",
      "eV7_DRCDetailLayer"};
  for (int32_t p = 0; p < design::cPartitionCount; ++p) Constant(partitions[p], script::Variant(p));

  // The codes are written out because they are not consecutive. The gaps 3 to 32, 40 to 55 and 58
  // to 73 hold 30, 16 and 16 codes, as many as the numbered layers that the loops below register.
  static const struct {
    const char* Name;
    int32_t Code;
  } codes[] = {{"cNoLayer", 0},           {"cIgnoreLayer", 1},         {"cTopLayer", 2},
               {"cBottomLayer", 33},      {"cTopOverlay", 34},         {"cBottomOverlay", 35},
               {"cTopPaste", 36},         {"cBottomPaste", 37},        {"cTopSolder", 38},
               {"cBottomSolder", 39},     {"cDrillGuide", 56},         {"cKeepOutLayer", 57},
               {"cDrillDrawing", 74},     {"cMultiLayer", 75},         {"cConnectLayer", 76},
               {"cBackGroundLayer", 77},  {"cDRCErrorLayer", 78},      {"cDRCDetailLayer", 79},
               {"cHighlightLayer", 80},   {"cGridColor1", 81},         {"cGridColor10", 82},
               {"cPadHoleLayer", 83},     {"cViaHoleLayer", 84},       {"cTopPadMasterPlot", 85},
               {"cBottomPadMasterPlot", 86}, {"cV7_MidLayers", 87},    {"cAllLayers", 88},
               {"cSignalLayers", 89},     {"cInternalPlaneLayers", 90}, {"cElectricalLayers", 91},
               {"cMechanicalLayers", 92}};
  for (const auto& c : codes) Constant(c.Name, script::Variant(c.Code));
  // Names count from 1 and values from cMidLayer1, hence the - 1: cMidLayer30 is cMidLayer1 + 29.
  // Both spellings of a layer get the same value.
  for (int32_t i = 1; i <= 30; ++i) {
    Constant("cMidLayer" + std::to_string(i), script::Variant(design::cMidLayer1 + i - 1));
    Constant("eV7_MidLayer" + std::to_string(i), script::Variant(design::cMidLayer1 + i - 1));
  }
  // The same numbering for planes and mechanical layers: number 16 is the first one's value plus
  // 15.
  for (int32_t i = 1; i <= 16; ++i) {
    Constant("cInternalPlane" + std::to_string(i), script::Variant(design::cInternalPlane1 + i - 1));
    Constant("eV7_InternalPlane" + std::to_string(i), script::Variant(design::cInternalPlane1 + i - 1));
    Constant("cMechanical" + std::to_string(i), script::Variant(design::cMechanical1 + i - 1));
    Constant("eV7_Mechanical" + std::to_string(i), script::Variant(design::cMechanical1 + i - 1));
  }

  // Position is value here too: eNoObject is 0 and ePadObject is 2. The order has to follow the
  // library's object kinds.
  static const char* const objects[design::cObjectKindCount] = {
      "eNoObject", "eArcObject", "ePadObject", "eViaObject", "eTrackObject", "eTextObject", "eFillObject",
      "eConnectionObject", "eNetObject", "eComponentObject", "ePolyObject", "eRegionObject",
      "eComponentBodyObject", "eDimensionObject", "eCoordinateObject", "eClassObject", "eRuleObject",
      "eFromToObject", "eDifferentialPairObject", "eViolationObject", "eEmbeddedObject", "eEmbeddedBoardObject",
      "eSplitPlaneObject", "eTraceObject", "eSpareViaObject", "eBoardObject", "eBoardOutlineObject"};
  for (int32_t k = 0; k < design::cObjectKindCount; ++k) Constant(objects[k], script::Variant(k));
  static const char* const dimensions[] = {
      "eNoDimension", "eLinearDimension", "eAngularDimension", "eRadialDimension", "eLeaderDimension",
      "eDatumDimension", "eBaselineDimension", "eCenterDimension", "eOriginalDimension",
      "eLinearDiameterDimension", "eRadialDiameterDimension"};
  // The bound is written by hand and equals the number of names above. A name added to the array
  // needs it raised, or the name is not registered.
  for (int32_t k = 0; k < 11; ++k) Constant(dimensions[k], script::Variant(k));

  // Each mask is unpacked from bit 0 up, which yields the members in the ascending order that
  // CompactSetConstant requires. A mask of 0x6 gives members 1 and 2, and from them the Integer 6.
  for (int32_t i = 0; i < design::cPartitionSetConstantCount; ++i) {
    const design::TNamedPartitionSet& c = design::cPartitionSetConstants[i];
    std::vector<int32_t> members;
    for (int32_t p = 0; p < 32; ++p)
      if (c.Members & (1u << p)) members.push_back(p);
    Constant(c.Name, CompactSetConstant(members));
  }
  // legacy constants: as declared and without their "V6_"
  for (int32_t i = 0; i < design::cLegacyConstantCount; ++i) {
    // One entry describes either a plain number or a set. A negative Last marks a number,
    // registered from Value; with a Last of 0 or more the set from LegacySet replaces it.
    const design::TLegacyConstant& c = design::cLegacyConstants[i];
    script::Variant value(c.Value);
    if (c.Last >= 0) {
      std::vector<int32_t> members;
      const design::TV6_LayerSet set = design::LegacySet(c);
      // Walking the layer numbers upward keeps the members sorted for CompactSetConstant.
      for (int32_t m = 0; m < design::cV6_LayerCount; ++m)
        if (set.test(static_cast<size_t>(m))) members.push_back(m);
      value = CompactSetConstant(members);
    }
    const std::string name = c.Name;
    // Relies on the names in cLegacyConstants containing "V6_", as the second name is cut at the
    // place found. A name of the form aV6_b is registered as aV6_b and as ab, with one value.
    const size_t at = name.find("V6_");
    Constant(name, value);
    Constant(name.substr(0, at) + name.substr(at + 3), value);
  }
}

}  // namespace

// Members must be in ascending order, because the first and last alone fix the byte range; a
// member outside it would index outside the buffer. For {33, 40} the range is bytes 4 to 5, the
// bits are 1 and 8, the bytes 0x02 and 0x01, and the result 0x0102, which is 258. The value does
// not carry its offset: {1} and {33} both give 2, so whoever reads it has to know the lowest byte.
script::Variant CompactSetConstant(const std::vector<int32_t>& Members) {
  // An empty set has no first or last member to take a range from, so it is answered before they
  // are read.
  if (Members.empty()) return script::Variant(0);
  const int32_t firstByte = Members.front() / 8, lastByte = Members.back() / 8;
  const int32_t size = lastByte - firstByte + 1;
  std::vector<uint8_t> bytes(static_cast<size_t>(size), 0);
  for (int32_t m : Members) {
    // Members are counted from the first bit of the lowest byte kept, not from 0.
    const int32_t bit = m - firstByte * 8;
    bytes[static_cast<size_t>(bit / 8)] = static_cast<uint8_t>(bytes[static_cast<size_t>(bit / 8)] | (1u << (bit % 8)));
  }
  // The span decides, not the number of members: {0, 31} fits four bytes and becomes an Integer,
  // while {0, 32} needs five and becomes text.
  if (size <= 4) {
    uint32_t word = 0;
    // Goes from the highest byte down, so that the lowest ends up in the low 8 bits whatever the
    // machine's byte order.
    for (int32_t k = size - 1; k >= 0; --k) word = (word << 8) | bytes[static_cast<size_t>(k)];
    // A set with bit 31 of the word in use comes out as a negative Integer; the bits are
    // unchanged.
    return script::Variant(static_cast<int32_t>(word));
  }
  script::Variant text;
  // The buffer starts at the lowest member's byte, so the text form is shifted just as the Integer
  // is.
  script::VarFromSet(bytes.data(), size, text);
  return text;
}

// Registers the location and rectangle records and the names of the unit, shape and mode
// enumerations.
void RegisterBoardUnitTypes() {
  script::bind::TRecordBinding<design::sch::TLocation>("TLocation")
      .Field("X", &design::sch::TLocation::X)
      .Field("Y", &design::sch::TLocation::Y);
  // The rectangle has four stored values under eight names: x1, y1, x2 and y2 are bound to the
  // same members as Left, Bottom, Right and Top, so setting x1 changes Left.
  TCoordRectRecord("TCoordRect")
      .Field("Left", &design::TCoordRect::Left)
      .Field("Bottom", &design::TCoordRect::Bottom)
      .Field("Right", &design::TCoordRect::Right)
      .Field("Top", &design::TCoordRect::Top)
      .Field("x1", &design::TCoordRect::Left)
      .Field("y1", &design::TCoordRect::Bottom)
      .Field("x2", &design::TCoordRect::Right)
      .Field("y2", &design::TCoordRect::Top);
  // These positions become the values scripts pass back, so they have to agree with
  // design::eMetric, against which Unit compares.
  static const char* const units[] = {"eMetric", "eImperial"};
  static const char* const dimensionUnits[] = {"eMils",    "eInches",  "eMillimeters",  "eCentimeters",
                                               "eDegrees", "eRadians", "eAutomaticUnit"};
  static const char* const shapes[] = {"eNoShape",      "eRounded",        "eRectangular",     "eOctagonal",
                                       "eCircleShape",  "eArcShape",       "eTerminator",      "eRoundRectShape",
                                       "eRotatedRectShape", "eRoundedRectangular"};
  static const char* const modes[] = {"dmSolid", "dmTransparent", "dmWireframe", "dmHide", "dmNotAssigned"};
  // Numbers the names from 0 in array order. The count is passed separately because the array
  // arrives as a bare pointer, so it must match the array's length: a larger one would read past
  // the end.
  auto enumeration = [](const char* const* names, int32_t count) {
    for (int32_t i = 0; i < count; ++i) Constant(names[i], script::Variant(i));
  };
  enumeration(units, 2);
  enumeration(dimensionUnits, 7);
  enumeration(shapes, 10);
  enumeration(modes, 5);
  // The plot constants take their values from the design library, so a change there reaches
  // scripts without an edit here, unlike the lists above, where the order of names sets the value.
  Constant("eV6_NullPlot", script::Variant(design::eV6_NullPlot));
  Constant("eV6_DrillGuide_SpecialPlot", script::Variant(design::eV6_DrillGuide_SpecialPlot));
  Constant("eV6_KeepOutLayerPlot", script::Variant(design::eV6_KeepOutLayerPlot));
  for (int32_t i = 1; i <= 16; ++i)
    Constant("eV6_Mechanical" + std::to_string(i) + "Plot", script::Variant(design::eV6_Mechanical1Plot + i - 1));
  Constant("eV6_DrillDrawing_SpecialPlot", script::Variant(design::eV6_DrillDrawing_SpecialPlot));
  Constant("eV6_TopPadMasterPlot", script::Variant(design::eV6_TopPadMasterPlot));
  Constant("eV6_BottomPadMasterPlot", script::Variant(design::eV6_BottomPadMasterPlot));
}

// A library report's operations are the script's routines, linked as events.
void RegisterLibraryReportEvents() {
  using design::TLibraryReportInfo;
  // Each event name is tied to a member of TLibraryReportInfo, so a script's routine is assigned
  // to that member of the object it works on.
  script::bind::RegisterEvent<TLibraryReportInfo>("OnGetParameterCount", &TLibraryReportInfo::OnGetParameterCount);
  script::bind::RegisterEvent<TLibraryReportInfo>("OnGetParameterName", &TLibraryReportInfo::OnGetParameterName);
  script::bind::RegisterEvent<TLibraryReportInfo>("OnGetParameterValue", &TLibraryReportInfo::OnGetParameterValue);
  script::bind::RegisterEvent<TLibraryReportInfo>("OnGetTitle", &TLibraryReportInfo::OnGetTitle);
  script::bind::RegisterEvent<TLibraryReportInfo>("OnGetLibraryIterator", &TLibraryReportInfo::OnGetLibraryIterator);
  script::bind::RegisterEvent<TLibraryReportInfo>("OnGetDocumentKind", &TLibraryReportInfo::OnGetDocumentKind);
  script::bind::RegisterEvent<TLibraryReportInfo>("OnGetComponentList", &TLibraryReportInfo::OnGetComponentList);
}

void RegisterDesignBindings() {
  RegisterLibraryReportEvents();
  {
    QB_UNIT(RT_PCB)
    RegisterLayerRecord();
    RegisterLayerConstants();
  }
  {
    QB_UNIT(RT_PCBProcs)
    RegisterBoardUnitTypes();
  }
  // RegisterTables opens its own units, so it is called outside the two blocks above.
  RegisterTables();
}

}  // namespace bindings
