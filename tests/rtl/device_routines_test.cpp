/*
 * Checks the device routines against tables of inputs and expected results: ID codes, parameter
 * strings, pin numbers, I/O standards, element bytes, signal names, VHDL identifiers, index files
 * and processor core lists. Most tests stand alone and loop over a local table, adding the input
 * to the failure text. The pin tests pass in small device objects whose vendor and package steer
 * the result. The index file tests share a fixture that writes a file into a temporary folder and
 * flattens the units read back into strings.
 */
#include "rtl/device_routines.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classlib/exception.h"
#include "classlib/string_list.h"

using namespace rtl;
namespace fs = std::filesystem;

namespace {

// A device's vendor and package, as a device driver describes them.
class TInfo : public classlib::TInterfacedObject, public IDeviceInformation {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IDeviceInformation)
 public:
  TInfo(std::string vendor, std::string package) : FVendor(std::move(vendor)), FPackage(std::move(package)) {}
  // The comma expression empties the caller's string before it yields S_OK, so an old value cannot
  // pass for an answer. The getters for package name and vendor name follow the same pattern but
  // assign stored text.
  HRESULT GetDeviceIdCode(std::string& R) override { return R.clear(), classlib::S_OK; }
  HRESULT GetDeviceName(std::string& R) override { return R.clear(), classlib::S_OK; }
  HRESULT GetDeviceDescription(std::string& R) override { return R.clear(), classlib::S_OK; }
  HRESULT GetFamilyName(std::string& R) override { return R.clear(), classlib::S_OK; }
  HRESULT GetBaseName(std::string& R) override { return R.clear(), classlib::S_OK; }
  HRESULT GetPackageId(std::string& R) override { return R.clear(), classlib::S_OK; }
  HRESULT GetPackageName(std::string& R) override { return R = FPackage, classlib::S_OK; }
  HRESULT GetSpeedGradeId(std::string& R) override { return R.clear(), classlib::S_OK; }
  HRESULT GetSpeedGradeName(std::string& R) override { return R.clear(), classlib::S_OK; }
  HRESULT GetVendorName(std::string& R) override { return R = FVendor, classlib::S_OK; }
  HRESULT GetDeviceDisplayName(std::string& R) override { return R.clear(), classlib::S_OK; }
  HRESULT GetDownloadFileExtensions(std::string& R) override { return R.clear(), classlib::S_OK; }

 private:
  // Both texts are handed out exactly as given, so the tests can check that the routines ignore
  // letter case in vendor and package.
  std::string FVendor, FPackage;
};

}  // namespace

TEST(IdCodes, MaskingKeepsTheVersionOnlyForManufacturer6E) {
  struct Case {
    // The manufacturer field is bits 1 to 11. For 0x2000A0DD the low twelve bits are 0x0DD, and
    // shifted right by one they give 0x6E, so the top digit 2 stays. For 0xF4B0014B they give
    // 0xA5, so the top four bits are cleared.
    uint32_t Code, Masked;
  } cases[] = {
      {0x2000A0DD, 0x2000A0DD},  // manufacturer field 0x6E
      {0xF4B0014B, 0x04B0014B},  // a board code with version 15
      {0x1234567F, 0x0234567F},
      {0xFFFFFFFF, 0x0FFFFFFF},
      {0x0000001D, 0x0000001D},
  };
  for (const auto& c : cases) EXPECT_EQ(GetMaskedIdCode(c.Code), c.Masked) << std::hex << c.Code;
}

TEST(IdCodes, BoardControllersMatchTheirMaskedCodes) {
  // The result is an index into cVelmorantIdCodes. The version bits set by the OR must not spoil
  // the match, because the code is compared after masking.
  EXPECT_EQ(GetVelmorantKindFromIdCode(cVelmorantIdCodes[5] | 0x30000000), 5);
  EXPECT_EQ(GetVelmorantKindFromIdCode(cVelmorantIdCodes[0]), 0);
  // The fallback is a plain non-negative number, not an error marker. Whoever needs a yes or no
  // has to ask IdCodeIsVelmorantController, which rejects this same code below.
  EXPECT_EQ(GetVelmorantKindFromIdCode(0x12345678), 2);  // no board: 2
  EXPECT_TRUE(IdCodeIsVelmorantController(cVelmorantIdCodes[12] | 0xF0000000));
  EXPECT_FALSE(IdCodeIsVelmorantController(0x12345678));
  // A null device is a permitted argument and simply counts as no controller.
  EXPECT_FALSE(DeviceIsVelmorantController(nullptr));
}

TEST(DeviceParameters, ActionsTargetsAndCoreKinds) {
  struct Case {
    const char* Parameters;
    // In both columns 0 is the answer for a name that is missing or unknown. Without a key the
    // whole text is tried, so "SoftChain" is no action (0) but is a target (3).
    int Action, Target;
  } cases[] = {
      {"Action=ResetDevice|Target=HardChain", 10, 4},
      {"action=flash_downloaddevice|TARGET=boardchain", 18, 6},
      {"ToggleFirmwareAutoUpdate", 29, 0},  // no parameter: the whole text
      {"SoftChain", 0, 3},
      {"Action=Explode|Target=Moon", 0, 0},
      {"", 0, 0},
  };
  // Both routines get the same text, which shows that each picks out its own key and ignores the
  // other one.
  for (const auto& c : cases) {
    EXPECT_EQ(GetOrlixActionFromParameters(c.Parameters), c.Action) << c.Parameters;
    EXPECT_EQ(GetOrlixActionTargetFromParameters(c.Parameters), c.Target) << c.Parameters;
  }
  EXPECT_EQ(GetOrlixActionParameterFromParameters("Action=CustomAction|ActionParameter=Blink"), "Blink");
  // There is no fallback to the whole text here: without its own key the parameter is empty. The
  // same holds for the toolchain name below.
  EXPECT_EQ(GetOrlixActionParameterFromParameters("Action=CustomAction"), "");
  // Blanks around the value are trimmed, while the one inside "ARM GCC" stays.
  EXPECT_EQ(GetToolchainNameFromParameters("Action=CompileProgram|ToolchainName= ARM GCC "), "ARM GCC");
  EXPECT_EQ(GetToolchainNameFromParameters("CompileProgram"), "");

  struct Kind {
    const char* Text;
    // Two names may share a value: the standard and the normal processor are both 2. "None" and an
    // unknown name both give 0, so a 0 does not tell them apart.
    int Value;
  } kinds[] = {{"Processor_Standard", 2}, {"processor_standard", 2}, {"PROCESSOR_NORMAL", 2}, {"Memory_Data", 5},
               {"ClockManager", 7}, {"None", 0}, {"", 0}, {"Bogus", 0}};
  for (const auto& k : kinds) EXPECT_EQ(GetOrlixCoreKindFromString(k.Text), k.Value) << k.Text;
  EXPECT_EQ(GetOrlixCoreKindFromParameters("Action=None|ORLIX_CORE=Memory_Data"), 5);
  EXPECT_EQ(GetOrlixCoreKindFromParameters("ORLIX_CORE=processor_standard"), 2);
  // GetOrlixCoreKindFromString knows this word as 5, but the parameter routine wants the
  // ORLIX_CORE key and does not try the bare text.
  EXPECT_EQ(GetOrlixCoreKindFromParameters("Memory_Data"), 0);
}

TEST(DevicePins, NumberedPinsByVendorAndPackage) {
  // The table below keeps the raw pointers from Get(), so these five holders have to stay in scope
  // until the loop is done.
  auto xilinxQuad = classlib::MakeInterfaced<TInfo>("XILINX", "TQ144");
  auto xilinxGrid = classlib::MakeInterfaced<TInfo>("Xilinx", "fg456");
  auto actelQuad = classlib::MakeInterfaced<TInfo>("Actel", "PQ208");
  auto actelGrid = classlib::MakeInterfaced<TInfo>("ACTEL", "CS196");
  auto alteraQuad = classlib::MakeInterfaced<TInfo>("Altera", "TQ144");
  struct Case {
    const char* Pin;
    IDeviceInformation* Info;
    const char* Fpga;    // GetFPGAPinNumber
    const char* Sch;     // GetFPGASchPinNumber
    // The last two columns part ways only for a Xilinx quad package: "P12" loses its P in the Sch
    // column but keeps it in the vendor column. On an Actel quad both drop it. Altera, a grid
    // package and a null device leave the pin as it is in all three columns.
    const char* Vendor;  // GetFPGAVendorPinNumber
  } cases[] = {
      {"12", xilinxQuad.Get(), "P12", "12", "12"},
      {"12", xilinxGrid.Get(), "12", "12", "12"},
      {"12", actelQuad.Get(), "P12", "12", "12"},
      {"12", alteraQuad.Get(), "12", "12", "12"},
      {"12", nullptr, "12", "12", "12"},
      {"", xilinxQuad.Get(), "", "", ""},  // an empty pin stays empty
      {"A3", xilinxQuad.Get(), "A3", "A3", "A3"},
      {"P12", xilinxQuad.Get(), "P12", "12", "P12"},
      {"P12", xilinxGrid.Get(), "P12", "P12", "P12"},
      {"P12", actelQuad.Get(), "P12", "12", "12"},
      {"P12", actelGrid.Get(), "P12", "P12", "P12"},
      {"P12", alteraQuad.Get(), "P12", "P12", "P12"},
      {"P12", nullptr, "P12", "P12", "P12"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetFPGAPinNumber(c.Pin, c.Info), c.Fpga) << c.Pin;
    EXPECT_EQ(GetFPGASchPinNumber(c.Pin, c.Info), c.Sch) << c.Pin;
    EXPECT_EQ(GetFPGAVendorPinNumber(c.Pin, c.Info), c.Vendor) << c.Pin;
  }
  // A pin that starts with a digit must be a number there.
  EXPECT_THROW(GetFPGAPinNumber("1x", xilinxQuad.Get()), classlib::EConvertError);
  // A grid package gets no P in front, so the text passes through without being read as a number
  // and nothing is raised.
  EXPECT_EQ(GetFPGAPinNumber("1x", xilinxGrid.Get()), "1x");
}

TEST(IOStandards, DifferentialByShortAndLongName) {
  struct Case {
    // The name may be the short or the long one of a table entry, in any letter case. The answer
    // is the entry's flag and not the leading D: "DSSTL15" has the letter and is still not
    // differential.
    const char* Name;
    bool Differential;
  } cases[] = {
      {"LVDS", true},
      {"lvds", true},
      {"BLVDS25", true},
      {"Bus LVDS 2.5V", true},
      {"bus lvds 2.5v", true},
      {"Differential SSTL2 Class I", true},
      {"LVDS External Three-Resistor Network", true},
      {"DHSTL18I_DCI", true},
      {"DMobile_DDR", false},
      {"Differential Mobile DDR", false},
      {"DSSTL15", false},
      {"DSSTL15T_DCI", false},
      {"LVTTL33", false},
      {"LVTTL 3.3V", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDifferentialIOStandard(c.Name), c.Differential) << c.Name;
  int differential = 0;
  // Each flag adds 0 or 1. The total guards the whole table, so a single entry changed by accident
  // fails here even if no row above names it.
  for (const auto& s : cIOStandards) differential += s.Differential;
  EXPECT_EQ(differential, 54);
  // These two entries pin the order of the table as well: an entry inserted or removed between
  // them moves index 160.
  EXPECT_STREQ(cIOStandards[0].ShortName, "LVTTL15");
  EXPECT_STREQ(cIOStandards[160].LongName, "DSSTL 1.5V T DCI");
}

TEST(DeviceNames, ControlledInstrumentConfigurators) {
  EXPECT_TRUE(IsControlledInstrumentConfigurator("DIGITAL_IO"));
  EXPECT_TRUE(IsControlledInstrumentConfigurator("memory_instrument"));
  EXPECT_FALSE(IsControlledInstrumentConfigurator("PROCESSOR"));
}

TEST(Elements, BytesCountFromOppositeEnds) {
  // Reading counts bytes from the low end and writing counts from the high end. Index 0 reads 0x44
  // but replaces 0x11, so a byte set at index i, from 0 to 3, is read back at index 3 - i.
  const uint32_t e = 0x11223344;
  struct Case {
    int Index;
    uint8_t Got;
    uint32_t AfterSetAA;
  } cases[] = {
      {0, 0x44, 0xAA223344},
      {1, 0x33, 0x11AA3344},
      {2, 0x22, 0x1122AA44},
      {3, 0x11, 0x112233AA},
      {4, 0x44, 0x11223344},   // the shift wraps at 32; no byte 4 to set
      {-1, 0x11, 0x11223344},  // -8 bits wrap to 24
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetByteFromElement(c.Index, e), c.Got) << c.Index;
    // The setter changes its argument in place, so every row starts from a fresh copy.
    uint32_t v = e;
    SetByteOnElement(c.Index, v, 0xAA);
    EXPECT_EQ(v, c.AfterSetAA) << c.Index;
  }
  EXPECT_TRUE(ElementsEqual(7, 7));
  // The two values differ in the top bit alone, so the comparison has to cover all 32 bits.
  EXPECT_FALSE(ElementsEqual(7, 0x80000007));
}

TEST(SignalNames, SplitAtTheFirstOrTheLastSlash) {
  struct Case {
    const char* Name;
    bool Split;
    // Prefix and Suffix come from the first slash, the others from the last: "a/b/c" gives "a" and
    // "b/c", then "a/b" and "c". Without a slash the group routines disagree: the pair returns an
    // empty group for "abc", but the single group routine returns "abc".
    const char *Prefix, *Suffix, *Group, *Local, *GroupOnly, *LocalOnly;
  } cases[] = {
      {"a/b/c", true, "a", "b/c", "a/b", "c", "a/b", "c"},
      {"abc", false, "abc", "", "", "abc", "abc", "abc"},
      {"/x", true, "", "x", "", "x", "", "x"},
      {"bus/", true, "bus", "", "bus", "", "bus", ""},
  };
  for (const auto& c : cases) {
    // The question marks show that each output is written, even when the result is empty.
    std::string prefix = "?", suffix = "?", group = "?", local = "?";
    // The return value tells whether there was a slash, not whether both parts hold text: "/x" is
    // split although its prefix is empty.
    EXPECT_EQ(SplitSignalNameIntoParts(c.Name, prefix, suffix), c.Split) << c.Name;
    EXPECT_EQ(prefix, c.Prefix) << c.Name;
    EXPECT_EQ(suffix, c.Suffix) << c.Name;
    GetGroupAndLocalSignalNameFromSignalName(c.Name, group, local);
    EXPECT_EQ(group, c.Group) << c.Name;
    EXPECT_EQ(local, c.Local) << c.Name;
    EXPECT_EQ(GetGroupSignalNameFromSignalName(c.Name), c.GroupOnly) << c.Name;
    EXPECT_EQ(GetLocalSignalNameFromSignalName(c.Name), c.LocalOnly) << c.Name;
  }
}

TEST(VHDL, FixIdentifier) {
  struct Case {
    // A VHDL identifier starts with a letter, has no two underscores in a row and none at the end.
    // So "n#1..2" becomes "n_1_2", with the two dots giving one underscore, and "3.3V" gets "X_"
    // in front. Plus and minus are spelled out, which keeps names apart that differ only by sign.
    const char *In, *Out;
  } cases[] = {
      {"", "UNDEFINED"}, {"3.3V", "X_3_3V"},  {"+5V", "PLUS5V"},    {"a__b", "a_b"},   {"data_", "data"},
      {"_x", "X_x"},     {"-", "MINUS"},      {"___", "X"},         {"clk out", "clk_out"},
      {"a-b+c", "aMINUSbPLUSc"},              {"n#1..2", "n_1_2"},  {"Q", "Q"},
  };
  for (const auto& c : cases) EXPECT_EQ(FixVHDLIdentifier(c.In), c.Out) << '"' << c.In << '"';
}

namespace {

class IndexFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs that happen at the same time out of each other's folder.
    FDir = fs::temp_directory_path() / ("qm-vhdlidx-" + std::to_string(getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }
  // A count (little-endian), the line end after it, then the entry lines as written.
  std::string Write(uint32_t count, const std::string& lines) {
    std::string path = (FDir / "work.idx").string();
    std::ofstream out(path, std::ios::binary);
    // The low byte goes first: a count of 3 is written as 03 00 00 00, followed by 0D 0A.
    const char header[] = {static_cast<char>(count & 0xFF), static_cast<char>((count >> 8) & 0xFF),
                           static_cast<char>((count >> 16) & 0xFF), static_cast<char>(count >> 24), '\r', '\n'};
    out.write(header, sizeof header);
    out << lines;
    // The stream is closed when the function returns, so the file is complete before the caller
    // opens it.
    return path;
  }
  static std::vector<std::string> Flat(const std::vector<std::unique_ptr<TVHDLLibraryUnit>>& units) {
    std::vector<std::string> flat;
    // A unit without an owner leaves a trailing comma, as in "c.vhd,PACKAGE,util,".
    for (const auto& u : units) flat.push_back(u->FileName + "," + u->Kind + "," + u->Name + "," + u->OwnerEntity);
    return flat;
  }
  fs::path FDir;
};

}  // namespace

TEST_F(IndexFiles, EntriesUpToTheCountOrTheEndOfTheFile) {
  // The last line has three fields instead of four, and its owner must come out empty.
  const std::string lines = "a.vhd|ENTITY|counter|\r\nb.vhd|ARCHITECTURE|rtl|counter\r\nc.vhd|PACKAGE|util\r\n";
  struct Case {
    uint32_t Count;
    std::vector<std::string> Units;
  } cases[] = {
      {3, {"a.vhd,ENTITY,counter,", "b.vhd,ARCHITECTURE,rtl,counter", "c.vhd,PACKAGE,util,"}},
      {2, {"a.vhd,ENTITY,counter,", "b.vhd,ARCHITECTURE,rtl,counter"}},
      {0, {}},
      // The count is the file's word: a file that ends early ends the list, however much it claims.
      {9, {"a.vhd,ENTITY,counter,", "b.vhd,ARCHITECTURE,rtl,counter", "c.vhd,PACKAGE,util,"}},
      {0x7FFFFFFF, {"a.vhd,ENTITY,counter,", "b.vhd,ARCHITECTURE,rtl,counter", "c.vhd,PACKAGE,util,"}},
  };
  // Each pass overwrites the same work.idx, since opening the output stream truncates it.
  for (const auto& c : cases) EXPECT_EQ(Flat(VHDLLibrary_GetActiveUnits(Write(c.Count, lines))), c.Units) << c.Count;
}

TEST_F(IndexFiles, AMissingFileRaises) {
  // A missing index is an error and must not look like a library without units.
  EXPECT_THROW(VHDLLibrary_GetActiveUnits((FDir / "none.idx").string()), classlib::EFOpenError);
}

TEST(MemoryImage, ClearsExactlyTheImage) {
  // Four extra bytes behind the image stay 0xFF unless the routine writes too far. Exactly 262144
  // zeros means that it neither stopped early nor overran.
  std::vector<uint8_t> buffer(cMemoryImageSize + 4, 0xFF);
  ClearMemoryImage(buffer.data());
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), 262144);
  EXPECT_EQ(buffer[262144], 0xFF);
}

TEST(ProcessorCores, ListsAreMadeOnceAndWishboneJoinsThem) {
  classlib::TStringList* wishbone = ProcessorCores_Wishbone32();
  // The same pointer comes back on the second call, so the list is shared and not the caller's to
  // free.
  EXPECT_EQ(ProcessorCores_Wishbone32(), wishbone);
  EXPECT_EQ(ProcessorCores_ARM()->Count(), 28);
  // The later checks index into the list, so a wrong count has to stop the test here. The parts
  // follow in this order: Q32, two PowerPC, one each of MicroBlaze, Nios and CoreMP7, then 28 ARM.
  // ARM therefore starts at q32 + 5 and ends at q32 + 32.
  ASSERT_EQ(wishbone->Count(), ProcessorCores_Q32()->Count() + 2 + 1 + 1 + 1 + 28);
  const int q32 = ProcessorCores_Q32()->Count();
  EXPECT_EQ((*wishbone)[q32], "PPC405A");
  EXPECT_EQ((*wishbone)[q32 + 2], "MICROBLAZE");
  EXPECT_EQ((*wishbone)[q32 + 3], "NIOS2");
  EXPECT_EQ((*wishbone)[q32 + 4], "COREMP7");
  EXPECT_EQ((*wishbone)[q32 + 5], "GenericARM7Device");
  EXPECT_EQ((*wishbone)[wishbone->Count() - 1], "LPC2800");
  // The pointer held in wishbone is not used after this call. A list asked for afterwards is
  // filled anew.
  FreeProcessorCoreLists();
  EXPECT_EQ(ProcessorCores_Nios()->Count(), 1);
}
