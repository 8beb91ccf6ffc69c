#pragma once
// The stand-in board editor: the server module "PCB" over an in-memory board (its electrical layer stack
// from top to bottom, its mechanical layers with their pairs, its objects by handle), and the
// autorouter-interface module "Routhaven", which offers its design file once started.

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "design/pcb_api.h"
#include "design/pcb_interfaces.h"
#include "design/pcb_server.h"
#include "host/stub/client.h"

namespace kelvra {

using classlib::HRESULT;
using classlib::IPtr;
using design::TV7_Layer;

// A real as the shortest text that reads back to it, with "." whatever the locale.
inline std::string RealText(double V) {
  char buffer[32];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, V);
  return std::string(buffer, r.ptr);
}

// A finite real of a board's text, read as RealText writes it ("." whatever the locale, an optional "-" and
// exponent), and the whole text: nothing before or after the number.
inline std::optional<double> RealFromText(std::string_view S) {
  double v = 0;
  const auto [end, error] = std::from_chars(S.data(), S.data() + S.size(), v);
  if (error != std::errc() || end != S.data() + S.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The values that the exported family exchanges, by argument name ("XSize[3]" for an indexed one), as text.
using TFields = std::map<std::string, std::string>;

class TPrimitive : public classlib::TInterfacedObject, public rtl::IPCB_Primitive {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IPCB_Primitive)
 public:
  TPrimitive(rtl::TObjectId Kind, uintptr_t Handle) : FKind(Kind), FHandle(Handle) {}
  HRESULT GetState_ObjectId(rtl::TObjectId& Result) override;
  HRESULT GetState_Handle(uintptr_t& Result) override;
  rtl::TObjectId Kind() const { return FKind; }

  TFields Fields;
  std::vector<design::TPolySegment> Segments;  // polygon and split plane outlines
  std::vector<std::string> Members;            // a class's member names

 private:
  rtl::TObjectId FKind;
  uintptr_t FHandle;
};

// A text or a fill: corners and rotation, the same fields that the exported family exchanges (X1 is X).
class TRectPrimitive : public TPrimitive, public design::IPCB_RectangularPrimitive {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IPCB_Primitive, design::IPCB_RectangularPrimitive)
 public:
  using TPrimitive::TPrimitive;
  HRESULT GetState_X1(int32_t& Result) override { return Answer("X", Result); }
  HRESULT GetState_Y1(int32_t& Result) override { return Answer("Y", Result); }
  HRESULT GetState_X2(int32_t& Result) override { return Answer("X2", Result); }
  HRESULT GetState_Y2(int32_t& Result) override { return Answer("Y2", Result); }
  HRESULT GetState_Rotation(double& Result) override;

 private:
  HRESULT Answer(const char* Field, int32_t& Result);
};

class TEmbeddedBoard : public TPrimitive, public design::IPCB_EmbeddedBoard {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IPCB_Primitive, design::IPCB_EmbeddedBoard)
 public:
  using TPrimitive::TPrimitive;
};

// The host's wide-string list; counts the lists alive, so that a test sees each one released.
class TWideStrings : public classlib::TInterfacedObject, public design::IPCB_WideStrings {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::IPCB_WideStrings)
 public:
  TWideStrings() { ++Alive; }
  ~TWideStrings() override { --Alive; }
  HRESULT Add(const std::string& S) override;
  HRESULT GetCount(int32_t& Result) override;
  HRESULT Get(int32_t Index, std::string& Result) override;
  HRESULT BeginUpdate() override;
  HRESULT EndUpdate() override;
  HRESULT SetSorted(bool Value) override;
  HRESULT SetIgnoreDuplicates(bool Value) override;

  std::vector<std::string> Items;
  int32_t UpdateCount = 0;   // BeginUpdate less EndUpdate
  int32_t Updates = 0;       // BeginUpdate calls
  static inline int32_t Alive = 0;

 private:
  bool FSorted = false;
  bool FIgnoreDuplicates = false;
};

class TBoard : public classlib::TInterfacedObject, public design::IPCB_Board, public design::IPCB_MechanicalLayerPairs {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, design::IPCB_Board, design::IPCB_MechanicalLayerPairs)
 public:
  explicit TBoard(std::string FileName) : FFileName(std::move(FileName)) {}

  // IPCB_Board
  HRESULT GetFileName(std::string& Result) override;
  HRESULT ElectricalLayerIterator(IPtr<design::IPCB_LayerObjectIterator>& Result) override;
  HRESULT MechanicalLayerIterator(IPtr<design::IPCB_LayerObjectIterator>& Result) override;
  HRESULT GetMechanicalPairs(IPtr<design::IPCB_MechanicalLayerPairs>& Result) override;
  HRESULT BoardIterator_Create(IPtr<design::IPCB_BoardIterator>& Result) override;
  HRESULT BoardIterator_Destroy(IPtr<design::IPCB_BoardIterator>& AIterator) override;
  // IPCB_MechanicalLayerPairs
  HRESULT GetCount(int32_t& Result) override;
  HRESULT PairedLayer(TV7_Layer L, TV7_Layer& Other, bool& Found) override;

  // The board's make-up, as a test or a board file gives it.
  std::vector<TV7_Layer> ElectricalStack;  // top to bottom
  std::vector<TV7_Layer> MechanicalLayers;
  std::vector<std::pair<TV7_Layer, TV7_Layer>> MechanicalPairs;
  // What the exported family exchanges beside the objects: the board's own fields, its layers' (by legacy
  // number) and its layer pairs'.
  TFields Fields;
  std::map<int32_t, TFields> LayerFields;
  std::vector<TFields> LayerPairs;
  void SetFileName(std::string FileName) { FFileName = std::move(FileName); }
  const std::string& FileName() const { return FFileName; }

  // Handle 0 takes the next free handle; a board file gives its own (never one in use).
  IPtr<TPrimitive> AddObject(rtl::TObjectId Kind, uintptr_t Handle = 0);
  IPtr<TRectPrimitive> AddRectangle(rtl::TObjectId Kind, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                    double Rotation, uintptr_t Handle = 0);
  IPtr<TEmbeddedBoard> AddEmbeddedBoard(uintptr_t Handle = 0);
  IPtr<TPrimitive> ObjectByHandle(uintptr_t Handle) const;
  const std::map<uintptr_t, IPtr<TPrimitive>>& Objects() const { return FObjects; }

  // The board's own handle, apart from its objects' handles: cHandle unless another open board has it.
  static constexpr uintptr_t cHandle = 0xB0A2D;
  uintptr_t Handle = cHandle;
  // What the iterators saw: the counts of those created and destroyed, the last filters; a failing
  // iteration answers E_FAIL from FirstPCBObject.
  int32_t IteratorsCreated = 0;
  int32_t IteratorsDestroyed = 0;
  bool FailIteration = false;
  design::TObjectSet LastObjectFilter = 0;
  design::TV6_LayerSet LastLayerFilter;
  design::TIterationMethod LastMethod = design::eProcessAll;

 private:
  std::string FFileName;
  std::map<uintptr_t, IPtr<TPrimitive>> FObjects;
  uintptr_t FNextHandle = 1;
  uintptr_t TakeHandle(uintptr_t Handle);
};

class TServer : public host::TServerModule, public rtl::IPCB_ServerInterface, public design::IPCB_ServerObjects {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IServerModule, rtl::IWSM_ServerInterface,
                          rtl::IPCB_ServerInterface, design::IPCB_ServerObjects)
 public:
  explicit TServer(host::TClient* Client);

  HRESULT PCBObjectFactory(rtl::TObjectId AObjectId, rtl::TDimensionKind ADimensionKind,
                           rtl::TObjectCreationMode ACreationMode, IPtr<rtl::IPCB_Primitive>& Result) override;
  HRESULT GetObjectByHandle(uintptr_t AHandle, IPtr<rtl::IPCB_Primitive>& Result) override;
  HRESULT GetCurrentPCBBoard(IPtr<classlib::IInterface>& Result) override;
  HRESULT LookupObject(uintptr_t AHandle, const classlib::TGUID& AIID, IPtr<classlib::IInterface>& AObject,
                       bool& Found) override;
  HRESULT CreatePCBWideStringList(IPtr<design::IPCB_WideStrings>& Result) override;

  TBoard& Board() { return *FBoard; }
  // Puts a board (one read from a board file) in place of the current one.
  void SetBoard(IPtr<TBoard> Board) { FBoard = std::move(Board); }

 private:
  IPtr<TBoard> FBoard;
};

class TRouthaven : public host::TServerModule, public design::IRouthavenDesignFile {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IServerModule, rtl::IWSM_ServerInterface,
                          design::IRouthavenDesignFile)
 public:
  explicit TRouthaven(host::TClient* Client) : TServerModule(Client, "Routhaven") {}
};

// Adds a running "PCB" module to the client and answers it.
IPtr<TServer> AddBoardEditor(host::TClient& Client);
// Installs "Routhaven" so that StartServer can start it.
void InstallRouthaven(host::TClient& Client);

}  // namespace kelvra
