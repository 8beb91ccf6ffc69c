#include "design/sch_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <type_traits>

#include "host/sch/sch_editor.h"
#include "host/stub/host.h"
#include "host/stub/workspace.h"
#include "rtl/host_api.h"
#include "rtl/client.h"

#include "error_of.h"

namespace design::sch {
namespace {

using classlib::MakeInterfaced;
using design_test::ErrorOf;
using namespace schhost;

// Gives the address in the form the object lists use, and 0 for an empty pointer. A concrete
// object is cast to its TObjectData base, whose address may differ from that of its interfaces; an
// interface goes through DataOf. The choice has to be made at compile time, because the cast does
// not compile for an interface type.
template <class T>
uintptr_t Addr(const IPtr<T>& O) {
  if (!O) return 0;
  if constexpr (std::is_base_of_v<TObjectData, T>)
    return reinterpret_cast<uintptr_t>(static_cast<TObjectData*>(O.Get()));
  else
    return reinterpret_cast<uintptr_t>(DataOf(O.Get()));
}

// A sheet with a component U1 (display mode 0) and a library with two components.
class SchServerRoutines : public ::testing::Test {
 protected:
  // The children of U1 are added with their kinds mixed, so that a list of one kind has to skip
  // the others and still keep their order. Pin 1 belongs to mode 0, pin 2 to mode 1, and A3 is
  // made without a mode. The iterator counters are shared by the whole program and start from zero
  // here.
  void SetUp() override {
    rtl::SetClient(FClient.Get());
    FServer = AddSchematicEditor(*FClient);
    FSheet = MakeInterfaced<TContainer>(eSheet, "Sheet1");
    FU1 = Add(FSheet, MakeInterfaced<TComponent>("U1"));
    FPin1 = Add(FU1, MakeInterfaced<TPin>("1", 0));
    FValue = Add(FU1, MakeInterfaced<TParameter>("Value", "10k"));
    FPin2 = Add(FU1, MakeInterfaced<TPin>("2", 1));
    FImpl = Add(FU1, MakeInterfaced<TImplementation>("RES0603", "PCBLIB"));
    FPinA3 = Add(FU1, MakeInterfaced<TPin>("A3"));
    FComment = Add(FU1, MakeInterfaced<TParameter>("Comment", "R"));
    IteratorCounts() = {};
  }
  // Every test of this fixture also checks that iterators are released, including those where a
  // search ends early or a call throws. The client is unset here because FClient is released after
  // this method.
  void TearDown() override {
    EXPECT_EQ(IteratorCounts().Created, IteratorCounts().Destroyed) << "every iterator goes back";
    rtl::SetClient(nullptr);
  }

  IPtr<host::TClient> FClient = MakeInterfaced<host::TClient>();
  IPtr<TServer> FServer;
  IPtr<TContainer> FSheet;
  IPtr<TComponent> FU1;
  IPtr<TPin> FPin1, FPin2, FPinA3;
  IPtr<TParameter> FValue, FComment;
  IPtr<TImplementation> FImpl;
};

TEST_F(SchServerRoutines, IterationByKindAndDisplayMode) {
  EXPECT_EQ(GetState_AllPins(FU1.Get()), (TObjectList{Addr(FPin1), Addr(FPin2), Addr(FPinA3)}));
  // A3 has no mode of its own and shows up in both; pins 1 and 2 swap when the display mode
  // changes.
  EXPECT_EQ(GetState_PinsForCurrentMode(FU1.Get()), (TObjectList{Addr(FPin1), Addr(FPinA3)}));
  FU1->DisplayMode = 1;
  EXPECT_EQ(GetState_PinsForCurrentMode(FU1.Get()), (TObjectList{Addr(FPin2), Addr(FPinA3)}));
  EXPECT_EQ(GetState_AllParameters(FU1.Get()), (TObjectList{Addr(FValue), Addr(FComment)}));
  EXPECT_EQ(GetState_AllImplementations(FU1.Get()), (TObjectList{Addr(FImpl)}));
  // A null container gives an empty list, not an error.
  EXPECT_TRUE(GetState_AllPins(nullptr).empty());

  auto lib = MakeInterfaced<TLib>("Lib1");
  auto r1 = Add(lib, MakeInterfaced<TComponent>("R?"));
  auto c1 = Add(lib, MakeInterfaced<TComponent>("C?"));
  EXPECT_EQ(GetState_AllComponents(lib.Get()), (TObjectList{Addr(r1), Addr(c1)}));

  // The Find routines append and take every object of the kind; the first level stops at U1.
  TObjectList found{7};
  FindAllObjectsByID(FU1.Get(), eParameter, found);
  EXPECT_EQ(found, (TObjectList{7, Addr(FValue), Addr(FComment)}));
  TObjectList none;
  // U1 is the one object on the first level of the sheet, so its pins are not found without the
  // depth argument.
  FindAllObjectsByID(FSheet.Get(), ePin, none);
  EXPECT_TRUE(none.empty());
  TObjectList deep;
  FindAllObjectsByIDAndDepth(FSheet.Get(), ePin, eIterateAllLevels, deep);
  EXPECT_EQ(deep, (TObjectList{Addr(FPin1), Addr(FPin2), Addr(FPinA3)}));
  // With no container the list is left alone and keeps its three pins.
  FindAllObjectsByID(nullptr, ePin, deep);
  EXPECT_EQ(deep.size(), 3u);
}

TEST_F(SchServerRoutines, ListsStopAtAnObjectWithoutTheKindsInterface) {
  // A pin-kind object that is no pin ends the list; the Find routines still take it.
  auto odd = Add(FU1, MakeInterfaced<TContainer>(ePin, "odd"));
  // This is a proper pin, but it comes after the odd object. The typed list and the search by
  // designator both stop before reaching it.
  auto late = Add(FU1, MakeInterfaced<TPin>("9"));
  EXPECT_EQ(GetState_AllPins(FU1.Get()), (TObjectList{Addr(FPin1), Addr(FPin2), Addr(FPinA3)}));
  EXPECT_EQ(FindPinByDesignator(FU1.Get(), "9"), nullptr);
  TObjectList all;
  FindAllObjectsByID(FU1.Get(), ePin, all);
  EXPECT_EQ(all, (TObjectList{Addr(FPin1), Addr(FPin2), Addr(FPinA3), Addr(odd), Addr(late)}));
}

TEST_F(SchServerRoutines, FindsIgnoreCase) {
  EXPECT_EQ(Addr(FindPinByDesignator(FU1.Get(), "a3")), Addr(FPinA3));
  // The whole designator has to match; "A" is just the start of "A3".
  EXPECT_EQ(FindPinByDesignator(FU1.Get(), "A"), nullptr);
  EXPECT_EQ(FindPinByDesignator(nullptr, "1"), nullptr);
  EXPECT_EQ(Addr(FindParameterByName(FU1.Get(), "COMMENT")), Addr(FComment));
  // Blanks count, so a trailing one prevents the match.
  EXPECT_EQ(FindParameterByName(FU1.Get(), "Comment "), nullptr);
  EXPECT_EQ(FindParameterByName(FPin1.Get(), "Value"), nullptr);
}

TEST_F(SchServerRoutines, HarnessEntriesOfPins) {
  EXPECT_EQ(GetState_PellivarPin_HarnessEntry(nullptr), "");
  EXPECT_EQ(GetState_PellivarPin_HarnessEntry(FPin1.Get()), "1");
  // The pin has no entry yet, so this makes a hidden string parameter on it. The checks that
  // follow fix the exact name and flags, which decide how the parameter appears to a user.
  SetState_PellivarPin_HarnessEntry(FPin1.Get(), "DAT_O");
  EXPECT_EQ(GetState_PellivarPin_HarnessEntry(FPin1.Get()), "DAT_O");
  IPtr<ISch_Parameter> p = FindParameterByName(FPin1.Get(), "pellivar~harnessentry");
  ASSERT_TRUE(p);
  // The cast is sound because the editor in this test makes its parameters as TParameter.
  auto* made = static_cast<TParameter*>(p.Get());
  EXPECT_EQ(made->Name, "PELLIVAR~HarnessEntry");
  EXPECT_EQ(made->ReadOnlyState, eReadOnly_Name);
  EXPECT_EQ(made->ParamType, eParameterType_String);
  EXPECT_TRUE(made->IsHidden);
  // The second write reuses the parameter; an empty entry shows the designator again.
  SetState_PellivarPin_HarnessEntry(FPin1.Get(), "");
  EXPECT_EQ(GetState_AllParameters(FPin1.Get()).size(), 1u);
  EXPECT_EQ(GetState_PellivarPin_HarnessEntry(FPin1.Get()), "1");
  // Writing to no pin is ignored and must not throw.
  SetState_PellivarPin_HarnessEntry(nullptr, "x");

  rtl::SetClient(nullptr);
  SetState_PellivarPin_HarnessEntry(FPin1.Get(), "ADR_O");  // the parameter exists: no server needed
  EXPECT_EQ(GetState_PellivarPin_HarnessEntry(FPin1.Get()), "ADR_O");
  // Pin 2 has no entry parameter, so one would have to be made, and that does need the server.
  EXPECT_EQ(ErrorOf([&] { SetState_PellivarPin_HarnessEntry(FPin2.Get(), "x"); }),
            "Exception: No schematic server is running");
}

TEST_F(SchServerRoutines, DestroyDropsTheCallersReferenceFirst) {
  // The fixture gives up its own reference, which leaves p and the one held by U1. The routine has
  // to clear p as well as take the parameter out of the component.
  IPtr<ISch_Parameter> p = FValue.Get();
  FValue = nullptr;
  DestroySchParameter(p);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(FServer->Destroyed(), (std::vector<std::string>{"25:10k"}));
  EXPECT_EQ(GetState_AllParameters(FU1.Get()), (TObjectList{Addr(FComment)}));

  rtl::SetClient(nullptr);
  IPtr<ISch_Implementation> i = FImpl.Get();
  // The reference is dropped before the server is looked up, so i is null even though the call
  // throws.
  EXPECT_EQ(ErrorOf([&] { DestroySchImplementation(i); }), "Exception: No schematic server is running");
  EXPECT_EQ(i, nullptr);
}

// Bus components on a sheet; links join an out port to an in port.
class BusPorts : public ::testing::Test {
 protected:
  IPtr<TBusComponent> Component(const char* Designator, int32_t Kind) {
    return Add(FSheet, MakeInterfaced<TBusComponent>(Designator, Kind));
  }
  // A link is an object of its own on the sheet; the ports are not told about it here. The In port
  // comes first.
  void Link(const IPtr<TBusPort>& In, const IPtr<TBusPort>& Out) {
    Add(FSheet, MakeInterfaced<TBusLink>(In.Get(), Out.Get()));
  }
  IPtr<TContainer> FSheet = MakeInterfaced<TContainer>(eSheet, "Sheet1");
};

TEST_F(BusPorts, KindsLinksAndTerminals) {
  auto cpu = Component("U1", pvckProcessor);
  auto m = cpu->AddPort(pvptMaster);
  auto j = Component("J1", pvckConnector);
  auto j1 = j->AddPort(pvptSlave);
  auto j2 = j->AddPort(pvptMaster);
  auto per = Component("U2", pvckPeripheral);
  auto s = per->AddPort(pvptSlave);
  auto lone = per->AddPort(pvptSlave);
  // The route is m to j1, through the connector to j2, and on to s.
  Link(m, j1);
  Link(j2, s);

  // The kind joins the role of the component with the direction of the port. A processor counts
  // with the peripherals here, as its master port is a pvpkPeripheralMaster.
  EXPECT_EQ(GetPellivarPortKind(m.Get()), pvpkPeripheralMaster);
  EXPECT_EQ(GetPellivarPortKind(j1.Get()), pvpkConnectorSlave);
  EXPECT_EQ(GetPellivarPortKind(j2.Get()), pvpkConnectorMaster);
  EXPECT_EQ(GetPellivarPortKind(s.Get()), pvpkPeripheralSlave);
  // A link can be followed from either end; a port without one gives null.
  EXPECT_EQ(Addr(GetLinkedPellivarPort(m.Get())), Addr(j1));
  EXPECT_EQ(Addr(GetLinkedPellivarPort(j1.Get())), Addr(m));
  EXPECT_EQ(GetLinkedPellivarPort(lone.Get()), nullptr);

  EXPECT_EQ(Addr(FindTerminalPellivarPort(m.Get(), 0)), Addr(s));
  EXPECT_EQ(Addr(FindTerminalPellivarComponent(m.Get(), 0)), Addr(per));
  // The flags are bit numbers and have to be shifted into the mask. The walk still ends at U2, but
  // as peripherals are to be ignored there is no result, neither port nor component.
  EXPECT_EQ(FindTerminalPellivarPort(m.Get(), 1u << pvfpIgnorePeripherals), nullptr);
  EXPECT_EQ(FindTerminalPellivarComponent(m.Get(), 1u << pvfpIgnorePeripherals), nullptr);
  // A port without a link is its own terminal.
  EXPECT_EQ(Addr(FindTerminalPellivarPort(lone.Get(), 0)), Addr(lone));

  auto arb = Component("A1", pvckArbiter);
  auto a1 = arb->AddPort(pvptSlave);
  auto a2 = arb->AddPort(pvptMaster);
  auto mem = Component("M1", pvckMemory);
  auto ms = mem->AddPort(pvptSlave);
  auto cpu2 = Component("U3", pvckProcessor);
  auto m2 = cpu2->AddPort(pvptMaster);
  Link(m2, a1);
  Link(a2, ms);
  EXPECT_EQ(GetPellivarPortKind(a1.Get()), pvpkArbiterSlave);
  EXPECT_EQ(GetPellivarPortKind(a2.Get()), pvpkArbiterMaster);
  // An arbiter is passed like a connector, from a1 through a2 to the memory. With
  // pvfpStopAtArbiter the walk ends at a1, the port where it enters.
  EXPECT_EQ(Addr(FindTerminalPellivarPort(m2.Get(), 0)), Addr(ms));
  EXPECT_EQ(Addr(FindTerminalPellivarPort(m2.Get(), 1u << pvfpStopAtArbiter)), Addr(a1));
}

TEST_F(BusPorts, ARingOfConnectorsEnds) {
  auto cpu = Component("U1", pvckProcessor);
  auto p = cpu->AddPort(pvptMaster);
  auto x = Component("J1", pvckConnector);
  auto x1 = x->AddPort(pvptSlave);
  auto x2 = x->AddPort(pvptMaster);
  auto x3 = x->AddPort(pvptSlave);
  auto y = Component("J2", pvckConnector);
  auto y1 = y->AddPort(pvptSlave);
  auto y2 = y->AddPort(pvptMaster);
  Link(p, x1);
  Link(x2, y1);
  // This link closes the ring by leading from J2 back into J1. Without a record of visited ports
  // the walk would go round for ever.
  Link(y2, x3);
  // p -> x1, on through x2 -> y1, on through y2 -> x3; from x3 only x2 (already visited) would go on.
  EXPECT_EQ(Addr(FindTerminalPellivarPort(p.Get(), 0)), Addr(x3));
}

TEST_F(BusPorts, PinGroupNames) {
  auto bus = Component("U5", pvckPeripheral);
  auto g1 = Add(bus, MakeInterfaced<TPinGroup>("M0", ""));
  // The groups are nested three deep with different fields left empty, which separates what a
  // group says itself from what it takes from above.
  auto g2 = Add(g1, MakeInterfaced<TPinGroup>("", ""));
  auto g3 = Add(g2, MakeInterfaced<TPinGroup>("S", "WB"));
  auto plain = Add(bus, MakeInterfaced<TPinGroup>("", ""));
  auto stray = Add(FSheet, MakeInterfaced<TPinGroup>("X", ""));
  // A port name is given to a group directly inside a bus component, with the underscore left out
  // if there is no suffix. The nested g2 and the group on the bare sheet get an empty name.
  EXPECT_EQ(GetPellivarPinGroup_PortName(g1.Get()), "U5_M0");
  EXPECT_EQ(GetPellivarPinGroup_PortName(plain.Get()), "U5");
  EXPECT_EQ(GetPellivarPinGroup_PortName(g2.Get()), "");
  EXPECT_EQ(GetPellivarPinGroup_PortName(stray.Get()), "");
  EXPECT_EQ(GetPellivarPinGroup_PortName(nullptr), "");
  // A harness type of its own wins. Without one, g2 gets the designator of the component two
  // levels up; outside a component there is nothing to fall back on.
  EXPECT_EQ(GetPellivarPinGroup_HarnessType(g3.Get()), "WB");
  EXPECT_EQ(GetPellivarPinGroup_HarnessType(g2.Get()), "U5");
  EXPECT_EQ(GetPellivarPinGroup_HarnessType(stray.Get()), "");
  EXPECT_EQ(GetPellivarPinGroup_HarnessType(nullptr), "");
}

TEST(SchServer, FileNamesInTheFormOfAKind) {
  auto client = MakeInterfaced<host::TClient>();
  rtl::SetClient(client.Get());
  // A name that already fits its kind stays as it is, whatever the case of its extension.
  // Otherwise the extension is replaced, or added if there is none. For a schematic the old one
  // joins the base name, so power.SchDoc and power.h do not end up as the same file. A name with a
  // semicolon is left alone, even where the extension does not fit.
  struct Case {
    const char* Name;
    const char* Kind;
    const char* Expected;
  };
  // The stand-in host: ".c" is a C document, ".h" a header, text documents end in "txt".
  const Case cases[] = {
      {"/p/a;b.h", "TEXT", "/p/a;b.h"},
      {"/p/a.c", "C", "/p/a.c"},
      {"/p/a.h", "TEXT", "/p/a.txt"},
      {"/p/a.H", "C", "/p/a.c"},
      {"/p/readme", "C", "/p/readme.c"},
      {"/p/a.TXT", "TEXT", "/p/a.TXT"},
      // A schematic keeps its former extension in its base name.
      {"/p/power.SchDoc", "SCH", "/p/power_SchDoc.qsch"},
      {"/p/power.h", "SCH", "/p/power_h.qsch"},
      {"/p/power", "SCH", "/p/power.qsch"},
      {"/p/power.QSCH", "SCH", "/p/power.QSCH"},
      {"/p/power.h", "H", "/p/power.h"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertFileName_VexoToQelTarv(c.Name, c.Kind), c.Expected) << c.Name;
  rtl::SetClient(nullptr);
  // Without a client there are no document kinds to ask about, so the name comes back unchanged.
  EXPECT_EQ(ConvertFileName_VexoToQelTarv("/p/a.h", "TEXT"), "/p/a.h");
}

TEST(SchServer, SheetFileNamesResolvedAmongTheProjectsDocuments) {
  auto client = MakeInterfaced<host::TClient>();
  rtl::SetClient(client.Get());
  auto project = MakeInterfaced<host::TProject>("/p/board.qprj", host::TProjectFile{});
  project->AddDocument("/p/sheets/Power_SchDoc.qsch");
  project->AddDocument("/p/sheets/usb.qsch");
  project->AddDocument("/p/io.SchDoc");
  struct Case {
    const char* Name;
    const char* Expected;
  };
  // The name is looked for without its folder, first as given and then in its schematic form. The
  // result keeps the spelling of the request: power_SchDoc.qsch, although the project has
  // Power_SchDoc.qsch. If neither form is there, the original name comes back.
  const Case cases[] = {
      {"USB.qsch", "USB.qsch"},              // there as it is
      {"io.schdoc", "io.schdoc"},            // there as it is, case ignored
      {"power.SchDoc", "power_SchDoc.qsch"},  // there in its schematic form
      {"usb", "usb.qsch"},
      {"other.SchDoc", "other.SchDoc"},      // in neither form
      {"power.SchDoc;2", "power.SchDoc;2"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetResolvedSheetFileName(c.Name, project.Get()), c.Expected) << c.Name;
  EXPECT_EQ(GetResolvedSheetFileName("power.SchDoc", nullptr), "power.SchDoc");
  rtl::SetClient(nullptr);
}

TEST(SchServer, DefaultSheetStyleFollowsTheLocalesCountry) {
  struct TSaved {
    const char* Name;
    std::string Value;
    bool Set;
  };
  std::vector<TSaved> saved;
  // The locale of the machine running the test could otherwise decide the result. The values are
  // copied into strings, since the pointer from getenv may not survive a change to the
  // environment.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    saved.push_back({name, v ? v : "", v != nullptr});
    ::unsetenv(name);
  }
  struct Case {
    const char* Locale;
    int32_t Style;
  };
  // US in either case gives eSheetA, and so does "C". Other countries give A4, as does "fr", which
  // names no country at all.
  const Case cases[] = {{"en_US.UTF-8", eSheetA}, {"es_us", eSheetA}, {"C", eSheetA},
                        {"en_GB.UTF-8", eSheetA4}, {"de_DE@euro", eSheetA4}, {"fr", eSheetA4}};
  for (const Case& c : cases) {
    ::setenv("LC_ALL", c.Locale, 1);
    EXPECT_EQ(GetDefaultSchSheetStyle(), c.Style) << c.Locale;
  }
  // An unset variable has to be unset again, not set to an empty string. The checks above do not
  // end the test when they fail, so this is still reached.
  for (const TSaved& s : saved) {
    if (s.Set) ::setenv(s.Name, s.Value.c_str(), 1);
    else ::unsetenv(s.Name);
  }
}

TEST(SchServer, DocumentUnitsFromTheDocumentElseThePreferences) {
  rtl::SetClient(nullptr);
  EXPECT_EQ(GetCurrentDocumentUnit(), eMil) << "no schematic editor";
  EXPECT_EQ(GetCurrentDocumentUnitSystem(), eImperial);
  auto client = MakeInterfaced<host::TClient>();
  rtl::SetClient(client.Get());
  IPtr<TServer> server = AddSchematicEditor(*client);
  server->DefaultUnit = eMM;
  server->DefaultUnitSystem = eMetric;
  // This parameter is in no document, so its unit comes from the editor's preferences.
  auto loose = MakeInterfaced<TParameter>("Value", "1");
  EXPECT_EQ(GetCurrentDocumentUnit(), eMM) << "no document open";
  EXPECT_EQ(GetCurrentDocumentUnitSystem(), eMetric);
  EXPECT_EQ(GetSchObjectOwnerDocumentUnit(loose.Get()), eMM);
  EXPECT_EQ(GetSchObjectOwnerDocumentUnit(nullptr), eMM);

  auto first = MakeInterfaced<TSheet>("/p/a.qsch");
  auto second = MakeInterfaced<TSheet>("/p/b.qsch");
  first->Unit = eIN;
  second->Unit = eCM;
  second->UnitSystem = eImperial;
  auto u1 = Add(first, MakeInterfaced<TComponent>("U1"));
  auto pin = Add(u1, MakeInterfaced<TPin>("1"));
  // The document opened last is the current one, here the second.
  server->OpenDocument(first);
  server->OpenDocument(second);
  EXPECT_EQ(GetCurrentDocumentUnit(), eCM);
  EXPECT_EQ(GetCurrentDocumentUnitSystem(), eImperial);
  // The search goes up from the pin through U1 to the first sheet, so the current document's eCM
  // does not matter.
  EXPECT_EQ(GetSchObjectOwnerDocumentUnit(pin.Get()), eIN) << "the pin's own document";
  EXPECT_EQ(GetSchObjectOwnerDocumentUnit(first.Get()), eIN);
  IPtr<ISch_Document> found;
  // Paths are compared without regard to case.
  server->GetSchDocumentByPath("/P/A.QSCH", found);
  EXPECT_EQ(found.Get(), static_cast<ISch_Document*>(first.Get()));
  rtl::SetClient(nullptr);
}

TEST(SchServer, OwnerProjectThroughTheWorkspace) {
  auto sheet = MakeInterfaced<TSheet>("/p/board.qsch");
  auto u1 = Add(sheet, MakeInterfaced<TComponent>("U1"));
  auto other = MakeInterfaced<TSheet>("/p/other.qsch");
  EXPECT_EQ(Sch_GetOwnerProject(u1.Get()), nullptr) << "no workspace";
  // The host lives only inside this test. The resolver that leads to it is therefore removed at
  // the end and the binding reset once more, so that later tests do not reach a host that is gone.
  host::THost h;
  rtl::SetExportResolver(host::THost::Resolver());
  rtl::ResetHostApiBinding();
  auto project = MakeInterfaced<host::TProject>("/p/board.qprj", host::TProjectFile{});
  project->AddDocument("/p/board.qsch");
  h.Workspace().AddProject(project);
  // The way leads from U1 to its sheet, and from the path of the sheet to the project that lists
  // it. The cases below break that chain at different places, and each gives null.
  IPtr<rtl::IProject> owner = Sch_GetOwnerProject(u1.Get());
  EXPECT_EQ(owner.Get(), static_cast<rtl::IProject*>(project.Get()));
  EXPECT_EQ(Sch_GetOwnerProject(other.Get()), nullptr) << "a document of no project";
  EXPECT_EQ(Sch_GetOwnerProject(MakeInterfaced<TComponent>("U9").Get()), nullptr) << "in no document";
  EXPECT_EQ(Sch_GetOwnerProject(nullptr), nullptr);
  rtl::SetExportResolver(nullptr);
  rtl::ResetHostApiBinding();
}

TEST(SchServer, NilWithoutClientOrModule) {
  rtl::SetClient(nullptr);
  EXPECT_EQ(SchServer(), nullptr);
  auto client = MakeInterfaced<host::TClient>();
  rtl::SetClient(client.Get());
  // A client alone is not enough: the schematic editor has to be registered with it as well.
  EXPECT_EQ(SchServer(), nullptr);
  AddSchematicEditor(*client);
  EXPECT_NE(SchServer(), nullptr);
  rtl::SetClient(nullptr);
}

}  // namespace
}  // namespace design::sch
