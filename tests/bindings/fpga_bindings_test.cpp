// What scripts see of the debugger bases, in-process against the stand-in embedded-software editor and
// through dsrun as a script file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fpga/debugger.h"
#include "fpga/device_pin.h"
#include "host/halvidor/halvidor.h"
#include "rtl/client.h"
#include "script/registry.h"
#include "tests/bindings/script_runs.h"
#include "tests/fpga/debugger_monitor.h"

namespace {

using bindings_test::RunMain;
using classlib::HRESULT;
using classlib::IPtr;
using classlib::MakeInterfaced;
using classlib::S_OK;
using fpga::IBreakpoint;
using fpga::TDebugger;
using script::Variant;

// A debugger whose session offers a console, as a real embedded debugger does.
class TConsoleDebugger : public TDebugger, public fpga::IEmbeddedDebugConsole {
 public:
  HRESULT QueryInterface(const classlib::TGUID& iid, void** obj) override {
    return classlib::detail::QueryList<fpga::IDebugger, fpga::IEmbeddedDebugConsole>(this, iid, obj);
  }
  int32_t AddRef() override { return TDebugger::AddRef(); }
  int32_t Release() override { return TDebugger::Release(); }
  bool GetInterface(const classlib::TGUID& iid, void** obj) override {
    return TConsoleDebugger::QueryInterface(iid, obj) == S_OK;
  }
  HRESULT Command_ExecuteInternal(const std::string& aCommand, std::string& Result) override {
    Result = "done: " + aCommand;
    return S_OK;
  }
  HRESULT WaitForDebugger(uint32_t, bool& Result) override { return Result = true, S_OK; }
};

bool IsNone(const Variant& v) { return v.IsInterface() && !v.RawUnknown(); }

// The stand-in client with a running editor server, handed to the module's client layer for one test.
class EmbeddedEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    rtl::SetClient(Client.Get());
    Debugger->View_AttachBreakpointMonitor(&Log);
    Editor = halvidor::AddEmbeddedEditor(*Client, Debugger.Get());
  }
  void TearDown() override { rtl::SetClient(nullptr); }

  IPtr<host::TClient> Client = MakeInterfaced<host::TClient>();
  IPtr<TDebugger> Debugger = MakeInterfaced<TDebugger>();
  IPtr<halvidor::TServer> Editor;
  fpga_test::TMonitor Log;
};

TEST(FpgaBindings, NoEmbeddedDebuggerWithoutOne) {
  const std::string source = "function Main; begin Result := GetEmbeddedDebugger; end;";
  EXPECT_TRUE(IsNone(RunMain(source))) << "no host client";
  auto client = MakeInterfaced<host::TClient>();
  rtl::SetClient(client.Get());
  EXPECT_TRUE(IsNone(RunMain(source))) << "no editor server";
  halvidor::AddEmbeddedEditor(*client);
  EXPECT_TRUE(IsNone(RunMain(source))) << "an editor without a debugger";
  EXPECT_TRUE(IsNone(RunMain("function Main; begin Result := GetEmbeddedDebugConsole; end;")));
  rtl::SetClient(nullptr);
}

TEST_F(EmbeddedEditor, AScriptDrivesTheEditorsDebugger) {
  const Variant second = RunMain(
      "function Main; var D; begin\n"
      "  D := GetEmbeddedDebugger;\n"
      "  D.BreakPoint_Add('main.c', 4);\n"
      "  Result := D.BreakPoint_Add('MAIN.C', 4);\n"
      "end;");
  EXPECT_TRUE(IsNone(second));
  EXPECT_EQ(Log.Heard, std::vector<std::string>{"Add main.c:4"});
  int32_t count = 0;
  Debugger->BreakPoint_Count(count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(RunMain("function Main; begin GetEmbeddedDebugger.BreakPoint_Remove('Main.C', 4);"
                    " Result := GetEmbeddedDebugger.CodePoint_IsCodePoint('main.c', 4); end;")
                .AsBoolean(),
            false);
  EXPECT_EQ(Log.Heard, (std::vector<std::string>{"Add main.c:4", "Remove main.c:4"}));
  // the base has no session: it offers no console
  EXPECT_TRUE(IsNone(RunMain("function Main; begin Result := GetEmbeddedDebugConsole; end;")));
}

TEST_F(EmbeddedEditor, AFailingOperationIsTheScriptsError) {
  EXPECT_THROW(RunMain("function Main; begin Result := GetEmbeddedDebugger.BreakPoint_At(0); end;"),
               classlib::Exception);
  // the monitor refuses the news: the script hears the failure, the breakpoint stays added
  Log.Fail = true;
  EXPECT_THROW(RunMain("function Main; begin GetEmbeddedDebugger.BreakPoint_Add('a.c', 1); end;"),
               classlib::Exception);
  int32_t count = 0;
  Debugger->BreakPoint_Count(count);
  EXPECT_EQ(count, 1);
}

TEST_F(EmbeddedEditor, TheConsoleOfADebuggerThatOffersOne) {
  Editor->SetDebugger(MakeInterfaced<TConsoleDebugger>().Get());
  EXPECT_EQ(RunMain("function Main; begin Result := GetEmbeddedDebugConsole.Command_ExecuteInternal('info');"
                    " end;")
                .AsString(),
            "done: info");
}

// A breakpoint a script makes for a debugger reports to it, and stops when the debugger is gone.
TEST_F(EmbeddedEditor, AScriptsBreakpointOutlivesItsDebugger) {
  const Variant made =
      RunMain("function Main; begin Result := TBreakpoint.Create('lib.c', 8, GetEmbeddedDebugger); end;");
  auto breakpoint = classlib::Supports<IBreakpoint>(made.AsUnknown());
  ASSERT_TRUE(breakpoint);
  EXPECT_EQ(breakpoint->SetEnabled(false), S_OK);
  EXPECT_EQ(Log.Heard, std::vector<std::string>{"EnabledChanged lib.c:8"});
  bool gone = false;
  Debugger->AddDestroyNotification([&](classlib::TObject*) { gone = true; });
  Editor->SetDebugger(nullptr);
  Debugger = nullptr;
  ASSERT_TRUE(gone);
  EXPECT_EQ(breakpoint->SetEnabled(true), S_OK);
  EXPECT_EQ(breakpoint->SetLine(9), S_OK);
  EXPECT_EQ(Log.Heard.size(), 1u);
  EXPECT_EQ(dynamic_cast<fpga::TBreakpoint*>(breakpoint.Get())->Manager(), nullptr);
}

// An object that implements only the extended interface still answers the methods of its parent.
TEST(FpgaBindings, ExtendedInterfacesReachTheirParentsMethods) {
  script::TRegisteredIntfInfo* embedded = script::FindRegisteredInterface(fpga::IEmbeddedDebugger::IID);
  ASSERT_TRUE(embedded);
  EXPECT_TRUE(script::FindInterfaceMethod(embedded, "Session_IsDebugging"));
  EXPECT_TRUE(script::FindInterfaceMethod(embedded, "Watch_ClearAll"));
  script::TRegisteredIntfInfo* debugger = script::FindRegisteredInterface(fpga::IDebugger::IID);
  EXPECT_FALSE(script::FindInterfaceMethod(debugger, "Session_IsDebugging"));
  script::TRegisteredIntfInfo* moduleInfo = script::FindRegisteredInterface(fpga::IModuleInfo::IID);
  ASSERT_TRUE(moduleInfo && moduleInfo->ParentType);
  EXPECT_EQ(moduleInfo->ParentType->Guid, fpga::ISymbolList::IID);
}

#ifdef QUILL_DSRUN
TEST(FpgaBindings, ScriptFileThroughDsrun) {
  const std::string data = QUILL_TEST_DATA;
  const bindings_test::TRun run = bindings_test::RunScriptFile(QUILL_DSRUN, data + "/debugger/debugger.pas");
  const std::string expected = bindings_test::FileText(data + "/debugger/debugger.out");
  // the script ends on a breakpoint index out of range
  EXPECT_EQ(run.ExitCode, 1);
  ASSERT_GE(run.Output.size(), expected.size()) << run.Output;
  EXPECT_EQ(run.Output.substr(0, expected.size()), expected);
  EXPECT_EQ(run.Output.find(data + "/debugger/debugger.pas:75:", expected.size()), expected.size()) << run.Output;
}
#endif

}  // namespace

namespace {

// A script makes a vendor tool stage and calls its virtuals, and asks the tool routines.
TEST(FpgaBindings, AScriptMakesAStageAndCallsItsVirtuals) {
  unsetenv("XILINX");
  const std::string make =
      "  S := TFlowStage_VendorProcess.Create('.ngc', '.bit', '.twr,.par', 'Map', 'Map', '', 'Xst', '/bin/true',"
      " nil);\n"
      "  S.SetBasePath('/w/top');\n";
  const Variant texts = RunMain("function Main; var S, V; begin\n" + make +
                                "  V := 'old';\n"
                                "  Result := S.InputFile + '|' + S.OutputFile + '|' + S.GetUserID + '|' +\n"
                                "    S.ReplaceLine('x') + '|' + S.ConstraintsFile_Build + '|' + XilinxToolsDescriptor;\n"
                                "  if XilinxToolsUpToDate(V) then Result := 'up to date';\n"
                                "  Result := Result + '|' + V;\n"
                                "end;");
  EXPECT_EQ(texts.AsString(), "/w/top.ngc|/w/top.bit|0xFFFFFFFF|x|/w/top_BUILD|Xilinx ISE|");
  // 3: an error line, 0: no report; Spartan3 is family 45 (8 Actel, 14 Altera, 14 Lattice, then Xilinx)
  const Variant numbers = RunMain("function Main; var S; begin\n" + make +
                                  "  Result := S.ProcessReportLine('  error: x') * 1000 +"
                                  " S.ProcessReportLine('note') * 100 + GetDeviceFamilyFromName('spartan3');\n"
                                  "end;");
  EXPECT_EQ(numbers.AsInteger(), 3045);
}

// A script wires stages through the host's flow interface and reads the tree back; a cycle is refused.
TEST(FpgaBindings, AScriptWiresStagesThroughTheFlowInterface) {
  const std::string make =
      "  A := TFlowStage_VendorProcess.Create('.a', '.b', '', 'First', 'First', '', 'X', '/bin/true', nil);\n"
      "  B := TFlowStage_DownloadCPLD.Create(False, nil);\n"
      "  B.AddDependency(A);\n"
      "  A.SetBasePath('/w/top');\n";
  const Variant texts = RunMain("function Main; var A, B; begin\n" + make +
                                "  Result := B.StageName + '|' + B.StageCaption + '|' + IntToStr(B.GetDependenciesCount)"
                                " + '|' + B.GetDependency(0).StageName + '|' + IntToStr(B.LastRunResult) + '|' +"
                                " IntToStr(B.FlowState) + '|' + A.OutputDescription;\n"
                                "end;");
  // a download stage is always named Download; nothing ran yet (0) and no state was worked out (Missing, 2)
  EXPECT_EQ(texts.AsString(), "Download|Program &CPLD|1|First|0|2|top.b");
  EXPECT_THROW(RunMain("function Main; var A, B; begin\n" + make + "  A.AddDependency(B);\nend;"),
               classlib::Exception);
}

// A script reads the stages' fields and changes those a stage lets it change; what it changes is what the
// stage then works with.
TEST(FpgaBindings, AScriptReadsAndChangesAStagesFields) {
  const std::string vendor =
      "S := TFlowStage_VendorProcess.Create('.ngc', '.bit', '.twr,.par', 'Map', 'Map', '', 'Xst', '/bin/true', nil);"
      " S.SetBasePath('/w/top');";
  struct TCase {
    const char* Make;
    const char* Expression;
    const char* Expected;
  } cases[] = {
      {vendor.c_str(),
       "S.ApplicationName + '|' + S.ApplicationPath + '|' + S.InputExt + '|' + S.OutputExt + '|' + S.ConstraintsExt"
       " + '|' + S.ReportExts.CommaText + '|' + IntToStr(S.Options.Count) + '|' + BoolToStr(S.ErrorsOccurred, True)"
       " + '|' + BoolToStr(S.Driver = nil, True)",
       "Xst|/bin/true|.ngc|.bit||.twr,.par|0|False|True"},
      // a new input extension moves the input file; a new report extension adds a report
      {vendor.c_str(),
       "S.InputExt := '.edf'; S.ReportExts.Add('.mrp'); Result := S.InputFile + '|' + IntToStr(S.ReportCount) + '|' +"
       " S.ReportPath(2)",
       "/w/top.edf|3|/w/top.mrp"},
      // a message added to the ignore list is ignored at once, case ignored
      {vendor.c_str(),
       "Result := BoolToStr(S.ShouldIgnoreLine('WARNING:Xst:647 - never used'), True); "
       "S.MessagesToIgnore.Add('warning:xst:647'); "
       "Result := Result + '|' + BoolToStr(S.ShouldIgnoreLine('WARNING:Xst:647 - never used'), True) + '|' +"
       " BoolToStr(S.ShouldIgnoreLine('WARNING:Xst:648'), True)",
       "False|True|False"},
      {"S := TFlowStage_DownloadFPGA.Create('.bit', nil);",
       "S.FileExt + '|' + BoolToStr(S.ResetBeforeDownload, True) + '|[' + S.LastDownloadedFile + ']|' +"
       " BoolToStr(S.Driver = nil, True)",
       ".bit|True|[]|True"},
      {"S := TFlowStage_DownloadCPLD.Create(False, nil);", "S.FileExt + '|' + BoolToStr(S.ResetBeforeDownload, True)",
       ".SVF|False"},
      {"S := TFlowStage_Xilinx_GenerateProgrammingFile.Create(nil);", "'[' + S.BitFileOverride + ']'", "[]"},
      // Quartus 3 names its project ".quartus", every later one ".qpf"
      {"S := TFlowStage_Altera_MakeScriptFile.Create(nil, True);",
       "S.QuartusVersion := '9.1'; Result := BoolToStr(S.PLDFlow, True) + '|' + S.ProjectFileExtension; "
       "S.QuartusVersion := '3.0'; Result := Result + '|' + S.ProjectFileExtension",
       "True|.qpf|.quartus"},
      {"S := TFlowStage_Altera_QuartusMap.Create(nil); S.QuartusVersion := '3.2';", "S.ProjectFileExtension",
       ".quartus"},
      {"M := TFlowStage_Altera_MakeScriptFile.Create(nil, False); S := TFlowStage_Altera_QuartusTan.Create(nil, M);",
       "S.ScriptStage.StageName + '|' + BoolToStr(M.PLDFlow, True)", "Translate Design|False"},
      // the map stage's states are COMPILE and NETLIST_IMPORT; set to 6 the first is PROGRAMMING_FILE
      // ReplaceLine names the script after the base path and keeps the name
      {"S := TFlowStage_ACTEL_MapDesign.Create(nil, '/w/top', '.ADB'); S.SetBasePath('/w/top.edf');",
       "Result := IntToStr(S.DesignStateA) + IntToStr(S.DesignStateB) + '|' + S.DefaultOptionsFile + '|[' +"
       " S.ScriptName + ']|' + S.ReplaceLine('.ReplaceNetImportedState .ReplaceLayoutDoneState'); S.DesignStateA := 6; "
       "Result := Result + '|' + S.ReplaceLine('.ReplaceLayoutDoneState .ReplaceTCLScriptName') + '|' + S.ScriptName",
       "32|DefaultOptions_Actel_MAP.xml|[]|NETLIST_IMPORT COMPILE|PROGRAMMING_FILE top_create_design.tcl|"
       "top_create_design.tcl"},
      {"S := TFlowStage_ACTEL_CreateSTAPLFile.Create(nil, '/w/top', '.PDB');",
       "Result := S.InitSvn + '|[' + S.EfcFileName + ']'; S.EfcFileName := 'a.efc'; S.NvmInstName := 'nvm0'; "
       "Result := Result + '|' + S.ReplaceLine('.ReplaceEfcFileName .ReplaceNvmInstName .ReplaceInitSvn')",
       "false|[]|a.efc nvm0 false"},
      {"S := TProcessFlow_ACTELFPGA.Create(nil); T := TProcessFlow_ACTEL_ProASICPlus.Create(nil);",
       "S.DesignerPath := '/opt/a/designer'; T.DesignerPath := '/opt/b/designer'; Result := S.DesignerPath + '|' +"
       " T.DesignerPath",
       "/opt/a/designer|/opt/b/designer"},
  };
  for (const TCase& c : cases) {
    std::string body = c.Expression;
    if (body.find("Result :=") == std::string::npos) body = "Result := " + body;
    const Variant got =
        RunMain(std::string("function Main; var S, T, M; begin\n  ") + c.Make + "\n  " + body + ";\nend;");
    EXPECT_EQ(got.AsString(), c.Expected) << c.Make << "\n" << c.Expression;
  }
  // a design state is an index into the table of seven: 7 is refused and the stage keeps its state
  EXPECT_THROW(RunMain("function Main; var S; begin\n  S := TFlowStage_ACTEL_MapDesign.Create(nil, '/w/top', '.ADB');\n"
                       "  S.DesignStateB := 7;\nend;"),
               classlib::Exception);
  EXPECT_EQ(RunMain("function Main; var S; begin\n  S := TFlowStage_ACTEL_MapDesign.Create(nil, '/w/top', '.ADB');\n"
                    "  try S.DesignStateB := -1; except end;\n  Result := S.DesignStateB;\nend;")
                .AsInteger(),
            2);
}

// A script asks an I/O standard through the host interface and its class.
TEST(FpgaBindings, AScriptAsksAnIOStandard) {
  struct TStandard : fpga::TAbstractDeviceIOStandard {
    rtl::TDeviceIOStandardType GetStandard() override { return rtl::eIOStandard_LVCMOS33; }
  } standard;
  script::TDCScripter s;
  s.SetLanguage("DelphiScript");
  std::string error;
  s.OnError = [&](script::TDCScripter*, const script::TExcepInfo& info, int32_t, int32_t, bool& handled) {
    error = info.Description;
    handled = true;
  };
  s.SetScriptText("function Main(S); begin\n"
                  "  Result := S.GetDisplayName + '|' + S.GetParamName + '|' + IntToStr(S.GetSlewCount) + '|' +"
                  " IntToStr(S.GetStandard);\n"
                  "end;");
  // as a vendor's binding hands out its objects
  Variant argument;
  script::VarFromInterface(static_cast<rtl::IDeviceIOStandard*>(&standard), argument);
  Variant result;
  s.CallFunctionEx("Main", 1, result, &argument);
  EXPECT_EQ(error, "");
  EXPECT_EQ(result.AsString(), "LVCMOS 3.3V|LVCMOS33|0|1");
}

}  // namespace

namespace {

// A script builds each vendor's flows and stages and asks the vendor routines.
TEST(FpgaBindings, AScriptBuildsEachVendorFlow) {
  unsetenv("XILINX");
  unsetenv("QUARTUS_ROOTDIR");
  const Variant texts = RunMain(
      "function Main; var F, S, T, R; begin\n"
      "  F := TProcessFlow_XilinxFPGA.Create(nil); F := TProcessFlow_XilinxCPLD.Create(nil);\n"
      "  F := TProcessFlow_AlteraFPGA.Create(nil); F := TProcessFlow_AlteraCPLD.Create(nil);\n"
      "  F := TProcessFlow_ACTEL_ProASICPlus.Create(nil); F := TProcessFlow_ACTELFPGA.Create(nil);\n"
      "  F := TProcessFlow_ACTELCPLD.Create(nil);\n"
      "  S := TFlowStage_Xilinx_Map.Create(nil); S.SetBasePath('/w/top');\n"
      "  R := S.OutputFile + '|' + S.DefaultOptionsFileName;\n"
      "  S := TFlowStage_Altera_MakeScriptFile.Create(nil, True);\n"
      "  T := TFlowStage_Altera_QuartusTan.Create(nil, S); T.SetBasePath('/w/top');\n"
      "  R := R + '|' + T.DefaultOptionsFileName + '|' + T.InputFile;\n"
      "  S := TFlowStage_ACTEL_FitDesign.Create(nil, '/opt/designer', '.SDF'); S.SetBasePath('/w/top');\n"
      "  R := R + '|' + S.OutputFile + '|' + S.DefaultOptionsFileName;\n"
      "  S := TFlowStage_Xilinx_McsToSVF.CreateWithOptions(nil); S.SetBasePath('/w/top');\n"
      "  R := R + '|' + S.InputFile + '|' + GetInternalXilinxFamilyName('CoolRunner2');\n"
      "  R := R + '|' + Altera_ReplaceLine(' .ReplaceEnablePLDFlow ', nil, nil, nil, True);\n"
      "  if HasAlteraVersion('7.2', '7') then R := R + '|7';\n"
      "  R := R + '|' + IntToStr(MAX_Program(nil, '/none.svf', nil, 0));\n"
      "  Result := R + '|' + CopyCoreMP7File('/w', 'Fusion', 'none');\n"
      "end;");
  EXPECT_EQ(texts.AsString(),
            "/w/top_map.ncd|DefaultOptions_Xilinx_MAP.xml|DefaultOptions_Quartus_Tan.xml|/w/top.FIT.RPT|"
            "/w/top_fit_design.out|DefaultOptions_Actel_PAR.xml|/w/top.mcs|XBR|1|7|0|");
}

}  // namespace
