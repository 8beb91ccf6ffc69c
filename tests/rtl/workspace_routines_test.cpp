/*
 * Covers free routines for harness names, rule violations, library identifiers and workspace
 * access, mostly with tables of inputs and expected answers. The client pointer and the export
 * resolver are shared by the whole process, so the tests that need them absent set that up
 * themselves. With no host behind them, the routines are expected to give neutral answers, such as
 * false or an empty string, instead of failing.
 */
#include <gtest/gtest.h>

#include <string>

#include "rtl/client.h"
#include "rtl/host_api.h"
#include "rtl/workspace.h"

using namespace rtl;

// Inside the braces the first colon separates type from id, so {A:B:C} gives type A and id "B:C".
// The type is joined to the instance name with one dot, whether or not the entry had a dot before
// the brace. An entry without braces is all id.
TEST(HarnessIds, ExtractIdAndInstanceName) {
  struct Case {
    const char* Entry;
    const char* Id;
    const char* Instance;
  } cases[] = {
      {"Inst.{Type:Id}", "Id", "Inst.Type"},
      {"Inst{Type:Id}", "Id", "Inst.Type"},
      {"{Id}", "Id", ""},
      {"{Type:Id}", "Id", "Type"},
      {"Inst.{Id}", "Id", "Inst"},
      {"Plain", "Plain", ""},
      {"", "", ""},
      {"Inst.{A:B:C}", "B:C", "Inst.A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry);
    // Both outputs start with text that no row expects, so a routine that leaves one untouched
    // fails, even where the right answer is empty.
    std::string id = "stale", instance = "stale";
    ExtractHarnessIdAndInstanceName(c.Entry, id, instance);
    EXPECT_EQ(id, c.Id);
    EXPECT_EQ(instance, c.Instance);
  }
}

TEST(HarnessIds, SmallRoutines) {
  EXPECT_EQ(ChainHarnessStrings("A", "B"), "A.B");
  EXPECT_EQ(ChainHarnessStrings("A", ""), "A");
  EXPECT_EQ(ChainHarnessStrings("", "B"), "B");
  EXPECT_EQ(ChainHarnessStrings("", ""), "");
  EXPECT_TRUE(IsHarnessIdString("x{1}"));
  EXPECT_TRUE(IsHarnessIdString("{}"));
  // An opening brace is not enough, and neither is a closing one on the next line: both have to be
  // there.
  EXPECT_FALSE(IsHarnessIdString("x{1"));
  EXPECT_FALSE(IsHarnessIdString("x1}"));
  EXPECT_FALSE(IsHarnessIdString(""));
  EXPECT_EQ(CleanHarnessItemID("{abc}"), "abc");
  EXPECT_EQ(CleanHarnessItemID("abc}"), "abc");
  EXPECT_EQ(CleanHarnessItemID("{abc"), "abc");
  // The result is cut to 255 characters, and the opening brace does not count towards them;
  // otherwise 254 letters would be left.
  EXPECT_EQ(CleanHarnessItemID("{" + std::string(300, 'x') + "}"), std::string(255, 'x'));
  EXPECT_TRUE(IsBusConnector("busconnector_i_o"));
  EXPECT_TRUE(IsBusConnector("BUSCONNECTOR_O_I"));
  EXPECT_TRUE(IsBusConnector("BusConnector_IO"));
  EXPECT_TRUE(IsBusConnector("jb"));
  // The prefix without a direction after it is not a bus connector.
  EXPECT_FALSE(IsBusConnector("BUSCONNECTOR"));
  EXPECT_EQ(GetVariantGraphicsFromString("red cross", 7), 0);
  EXPECT_EQ(GetVariantGraphicsFromString("GRAY BOX", 7), 1);
  // The second argument is the answer for an unknown name: "Grey Box" is not the listed spelling,
  // so 7 comes back.
  EXPECT_EQ(GetVariantGraphicsFromString("Grey Box", 7), 7);
  std::string value = "stale";
  // A null variant is allowed: the call answers false and also clears the output, so no old value
  // survives.
  EXPECT_FALSE(GetVariantParameterValue(nullptr, "P", value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(IsVariantParameterName(nullptr, "P"));
}

// Description, level and group are looked up by the same number, so the three have to stay in
// step. The numbers just outside the table, -1 and 98, get a description of their own with warning
// level and the miscellaneous group.
TEST(Violations, TableAndOutOfRange) {
  struct Case {
    int Kind;
    const char* Description;
    TErrorLevel Level;
    TErrorGroup Group;
  } cases[] = {
      {0, "Off-grid object", eErrorLevelWarning, eErrorGroupMisc},
      {2, "Missing child sheet for sheet symbol", eErrorLevelError, eErrorGroupDocument},
      {20, "Mismatched Generics on bus (First Index) ", eErrorLevelWarning, eErrorGroupBus},
      {40, "Same parameter containing different values", eErrorLevelNoReport, eErrorGroupParameters},
      {63, "NoError", eErrorLevelNoReport, eErrorGroupMisc},
      {65, "Multiple Configuration Targets", eErrorLevelFatal, eErrorGroupDocument},
      {75, "Constraint Port Without Pin in Configuration", eErrorLevelWarning, eErrorGroupConstraint},
      {84, "Unknown Harness Type", eErrorLevelFatal, eErrorGroupHarnesses},
      {96, "Identifier Case Mismatch Between Code Symbol and Source File", eErrorLevelError,
       eErrorGroupHighLevelCodeSymbols},
      {97, "HDL Identifier Renamed", eErrorLevelNoReport, eErrorGroupDocument},
      {98, "Unknown Violation", eErrorLevelWarning, eErrorGroupMisc},
      {-1, "Unknown Violation", eErrorLevelWarning, eErrorGroupMisc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    EXPECT_EQ(GetViolationTypeDescription(c.Kind), c.Description);
    EXPECT_EQ(GetViolationTypeDefaultLevel(c.Kind), c.Level);
    EXPECT_EQ(GetViolationTypeGroup(c.Kind), c.Group);
  }
  // Ties the named constants to their rows above: inserting a kind before one of them would shift
  // its number and its texts.
  EXPECT_EQ(eError_HDLIdentifierRenamed, 97);
  EXPECT_EQ(eError_NoError, 63);
}

TEST(Violations, ErrorLevelColours) {
  EXPECT_EQ(GetErrorLevelColor(eErrorLevelNoReport), 0x008000);
  EXPECT_EQ(GetErrorLevelColor(eErrorLevelWarning), 0xFF6666);
  EXPECT_EQ(GetErrorLevelColor(eErrorLevelError), 0x4080FF);
  EXPECT_EQ(GetErrorLevelColor(eErrorLevelFatal), 0x0000FF);
  // Levels on either side of the four known ones give 0 instead of reading past the table.
  EXPECT_EQ(GetErrorLevelColor(4), 0);
  EXPECT_EQ(GetErrorLevelColor(-1), 0);
}

TEST(LibraryIdentifiers, KindsAndComparison) {
  EXPECT_EQ(GetLibIdentifierKindFromString("library name only", eLibIdentifierKind_Any),
            eLibIdentifierKind_NameNoType);
  EXPECT_EQ(GetLibIdentifierKindFromString("Library Full Path", eLibIdentifierKind_Any),
            eLibIdentifierKind_FullPath);
  // The text has to be the full name of a kind; "Full Path" is not, so the default passed in comes
  // back.
  EXPECT_EQ(GetLibIdentifierKindFromString("Full Path", eLibIdentifierKind_NameWithType),
            eLibIdentifierKind_NameWithType);
  EXPECT_EQ(CompareLibraryIdentifiers(eLibIdentifierKind_NameNoType, "abc", eLibIdentifierKind_NameNoType, "ABC"), 0);
  EXPECT_LT(CompareLibraryIdentifiers(eLibIdentifierKind_NameNoType, "abc", eLibIdentifierKind_NameNoType, "abd"), 0);
  // Two identifiers of kind Any are equal whatever their texts say.
  EXPECT_EQ(CompareLibraryIdentifiers(eLibIdentifierKind_Any, "abc", eLibIdentifierKind_Any, "xyz"), 0);
  // When the kinds differ they decide the order by themselves: the texts are equal here, yet the
  // answers are 2 and -2.
  EXPECT_EQ(CompareLibraryIdentifiers(eLibIdentifierKind_FullPath, "a", eLibIdentifierKind_NameNoType, "a"), 2);
  EXPECT_EQ(CompareLibraryIdentifiers(eLibIdentifierKind_Any, "a", eLibIdentifierKind_NameWithType, "a"), -2);
  EXPECT_TRUE(IsDesignLibraryFile("/libs/Parts.designlib"));
  // The extension counts on the file itself, not on a folder above it.
  EXPECT_FALSE(IsDesignLibraryFile("/libs.DesignLib/Parts"));
}

// The path ends at the part with a library extension, and the rest is the item, further slashes
// included: "Item/Sub" stays whole. Without an extension, a relative name splits at its slash,
// while an absolute one is all path. The dots of a leading ".." are not taken for an extension.
TEST(LibraryIdentifiers, SplittingPathAndItem) {
  struct Case {
    const char* Identifier;
    const char* Path;
    const char* Item;
  } cases[] = {
      {"Lib.DbLib/Resistor", "Lib.DbLib", "Resistor"},
      {"/libs/Lib.DbLib/Resistor", "/libs/Lib.DbLib", "Resistor"},
      {"/libs/Lib.IntLib", "/libs/Lib.IntLib", ""},
      {"C:\\Libs\\Lib.DbLib/Item/Sub", "C:\\Libs\\Lib.DbLib", "Item/Sub"},
      {"Lib/Item", "Lib", "Item"},
      {"/libs/Lib", "/libs/Lib", ""},
      {"../libs/Lib.DbLib/R1", "../libs/Lib.DbLib", "R1"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Identifier);
    std::string path, item;
    SplitLibraryIdentifier(c.Identifier, path, item);
    EXPECT_EQ(path, c.Path);
    EXPECT_EQ(item, c.Item);
  }
}

TEST(LibraryIdentifiers, WithoutAHostTheKindIsUnknown) {
  SetClient(nullptr);
  // The extension fits, but it does not decide the kind without a client.
  EXPECT_FALSE(IsIntLibrary("/libs/Lib.IntLib"));
  EXPECT_FALSE(IsDBLibrary("/libs/Lib.DbLib"));
  // No database library without the host: the item is not appended.
  EXPECT_EQ(CalculateLibraryIdentifier(eLibIdentifierKind_NameNoType, "/libs/Lib.DbLib", "R1"), "Lib");
  EXPECT_EQ(CalculateLibraryIdentifier(eLibIdentifierKind_NameWithType, "/libs/Lib.DbLib", "R1"), "Lib.DbLib");
  EXPECT_EQ(CalculateLibraryIdentifier(eLibIdentifierKind_FullPath, "/libs/Lib.DbLib", "R1"), "/libs/Lib.DbLib");
  // Kind Any names no form to build, so the result is empty.
  EXPECT_EQ(CalculateLibraryIdentifier(eLibIdentifierKind_Any, "/libs/Lib.DbLib", "R1"), "");
  EXPECT_EQ(GetLibIdentifierKindFromIdentifier(""), eLibIdentifierKind_Any);
  EXPECT_EQ(GetLibIdentifierKindFromIdentifier("/libs/Lib.IntLib"), eLibIdentifierKind_FullPath);
  EXPECT_EQ(GetLibIdentifierKindFromIdentifier("C:\\Libs\\Lib.IntLib"), eLibIdentifierKind_FullPath);
}

TEST(WorkspaceAccess, NeutralWithoutWorkspaceOrClient) {
  SetExportResolver([](const std::string&, const std::string&) { return nullptr; });
  // The binding is reset after each change of resolver, so that entry points found through the
  // previous one are not used again.
  ResetHostApiBinding();
  SetClient(nullptr);
  EXPECT_FALSE(GetWorkspace());
  EXPECT_FALSE(WSMServer());
  EXPECT_FALSE(GetReleaseManager());
  EXPECT_FALSE(GetProjectOfDocument("/a.c"));
  EXPECT_FALSE(IsFreeDocument("/a.c"));
  EXPECT_FALSE(CreateNewDocumentFromDocumentKind("C"));
  EXPECT_FALSE(CreateNewDocumentFromDocumentKind("C", true));
  SetExportResolver(nullptr);
  ResetHostApiBinding();
}
