#include "host/qhost/jtag_command.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "bindings/bindings.h"
#include "design/design.h"
#include "fpga/fpga.h"
#include "fpga/process_flow.h"
#include "fpga/program_loaders.h"
#include "fpga/serial_vector_processor.h"
#include "host/chain/chain_file.h"
#include "host/chain/device_models.h"
#include "host/chain/sim_chain.h"
#include "host/stub/workspace.h"
#include "platform/atomic_file.h"
#include "rtl/rtl.h"
#include "script/binding.h"
#include "script/script.h"
#include "script/scripter.h"

namespace qhost {

namespace {

constexpr int cOk = 0, cFailed = 1, cUsage = 2;

constexpr const char* cJtagUsage =
    "usage: qhost [--yes | --no] jtag [--chain F] [--log] play FILE.svf [--device N|NAME] [--mode 1|2] [--skip-silicon-id]\n"
    "       qhost [--yes | --no] jtag load FILE [--chunks] [--out BIN]\n"
    "       qhost [--yes | --no] jtag [--chain F] [--log] [--flash-out BIN] script FILE.pas\n";

struct TUsageError {
  std::string What;
};

// A file argument that names nothing is a wrong argument: said before anything is read. (What is there but
// is no file to read, the reader says.)
bool Missing(const std::string& File, const char* Kind, std::ostream& Err) {
  std::error_code ec;
  if (std::filesystem::exists(File, ec)) return false;
  Err << "qhost: " << File << ": no such " << Kind << " file\n";
  return true;
}

// Without a chain file: one device as openocd's "jtag newtap dut tap -irlen 8" has it.
std::vector<host::TChainDeviceSpec> DefaultChain() {
  host::TChainDeviceSpec dut;
  dut.Name = "DUT";
  dut.IdCode = 0x00000001;
  dut.IRLength = 8;
  return {dut};
}

// The chain file's devices, or the default chain; False (with the message) when the file does not read.
bool LoadSpecs(const std::string& ChainFile, std::vector<host::TChainDeviceSpec>& Specs, std::ostream& Err) {
  try {
    Specs = ChainFile.empty() ? DefaultChain() : host::LoadChainFile(ChainFile);
    return true;
  } catch (const host::EChainFileError& e) {
    Err << "qhost: " << e.Message() << "\n";
    return false;
  }
}

int32_t DeviceIndex(const std::vector<host::TChainDeviceSpec>& Chain, const std::string& Text) {
  int32_t index = -1;
  auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), index);
  if (ec == std::errc() && end == Text.data() + Text.size()) {
    if (index < 0 || index >= static_cast<int32_t>(Chain.size()))
      throw TUsageError{"no device " + Text + " on the chain"};
    return index;
  }
  for (size_t i = 0; i < Chain.size(); ++i)
    if (classlib::SameText(Chain[i].Name, Text)) return static_cast<int32_t>(i);
  throw TUsageError{"no device " + Text + " on the chain"};
}

// Written whole or not at all: into a file beside it, renamed over it once every byte is there. A full disk or
// a file-size limit is said, and the file an earlier run wrote stays as it was.
bool WriteBytes(const std::string& FileName, const fpga::TDynamicLongWordArray& Values, size_t Count,
                std::ostream& Err) {
  try {
    platform::TAtomicFile out(FileName, true);
    // In pieces, so that a large image needs no second copy in memory.
    char piece[1 << 16];
    for (size_t done = 0; done < Count;) {
      size_t n = std::min(Count - done, sizeof piece);
      for (size_t i = 0; i < n; ++i) piece[i] = static_cast<char>(Values[done + i]);
      out.Write(piece, n);
      done += n;
    }
    out.Commit();
    return true;
  } catch (const classlib::EStreamError& e) {
    Err << "qhost: " << e.Message() << "\n";
    return false;
  }
}

int Play(const std::vector<std::string>& Args, size_t At, const std::string& ChainFile, bool Log, std::ostream& Out,
         std::ostream& Err) {
  std::string file, device = "0";
  int mode = 2;
  bool skip = false;
  for (size_t i = At; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    if (a == "--device" && i + 1 < Args.size()) device = Args[++i];
    else if (a == "--mode" && i + 1 < Args.size() && (Args[i + 1] == "1" || Args[i + 1] == "2")) mode = Args[++i][0] - '0';
    else if (a == "--skip-silicon-id") skip = true;
    else if (a.rfind("--", 0) != 0 && file.empty()) file = a;
    else throw TUsageError{"play does not take " + a};
  }
  if (file.empty()) throw TUsageError{"play takes an SVF file"};
  std::vector<host::TChainDeviceSpec> specs;
  if (!LoadSpecs(ChainFile, specs, Err)) return cUsage;
  int32_t index = DeviceIndex(specs, device);
  if (Missing(file, "SVF", Err)) return cUsage;

  // The load keeps the statements it can play in a copy beside the file (also when the load fails): say so
  // when it wrote one.
  const std::filesystem::path kept = classlib::ChangeFileExt(file, ".SVFOUT");
  std::error_code ec;
  auto keptBefore = std::filesystem::last_write_time(kept, ec);
  bool keptExisted = !ec;
  classlib::TStringList records;
  bool loaded = false;
  try {
    loaded = skip ? fpga::LoadSerialVectorFileSkippingSiliconId(file, records, true)
                  : fpga::LoadSerialVectorFile(file, records, true);
  } catch (const classlib::Exception& e) {
    // The copy could not be written (a full disk, a file-size limit, a folder in its place): the one an
    // earlier play kept stays as it was, and nothing is played.
    Err << "qhost: " << e.Message() << "\n";
    return cFailed;
  }
  auto keptAfter = std::filesystem::last_write_time(kept, ec);
  if (!ec && (!keptExisted || keptAfter != keptBefore)) Out << "Statements kept in " << kept.string() << "\n";
  if (!loaded) return cFailed;
  host::TSimChain chain(specs);
  auto pins = host::MakeBitLevelChannel(chain);
  auto channel = host::MakeJTagChannel(pins.Get(), specs);
  host::SetChannelLogging(channel.Get(), Log);
  int64_t bits = 0, played = 0;
  std::string problem;
  try {
    bits = fpga::PlaySerialVectorRecords(records, channel.Get(), index, static_cast<uint8_t>(mode), true, &problem,
                                         &played);
    if (bits == 0) Err << "qhost: " << file << ": " << problem << "\n";
  } catch (const std::exception& e) {
    Err << "qhost: " << file << ": " << classlib::CurrentExceptionMessage() << "\n";
  }
  // What was shifted, also up to a failure (the play then answers 0 for its callers).
  Out << "Bits: " << played << "\n";
  if (Log) {
    for (const auto& line : *host::ChannelLog(channel.Get())) Out << line << "\n";
    for (int32_t d = 0; d < chain.Count(); ++d)
      for (const auto& update : chain.Device(d).Updates())
        Out << "Device " << d << " " << specs[d].Name << ": " << update << "\n";
  }
  return bits > 0 ? cOk : cFailed;
}

int Load(const std::vector<std::string>& Args, size_t At, std::ostream& Out, std::ostream& Err) {
  std::string file, output;
  bool chunks = false;
  for (size_t i = At; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    if (a == "--chunks") chunks = true;
    else if (a == "--out" && i + 1 < Args.size()) output = Args[++i];
    else if (a.rfind("--", 0) != 0 && file.empty()) file = a;
    else throw TUsageError{"load does not take " + a};
  }
  if (file.empty()) throw TUsageError{"load takes a program file"};
  // The loaders fail on a missing file without a word (it would be read as an empty binary).
  if (Missing(file, "program", Err)) return cUsage;

  if (chunks) {
    fpga::TLoadFileCallBackHelper collector([&](const std::string& name, const fpga::TChunkHandler& collect) {
      return fpga::LoadProgramFileInChunks(name, [&](const uint32_t* values, int64_t count, int64_t address) {
        char line[64];
        std::snprintf(line, sizeof line, "Chunk: 0x%llX %lld\n", static_cast<unsigned long long>(address),
                      static_cast<long long>(count));
        Out << line;
        collect(values, count, address);
      });
    });
    if (!collector.Load(file)) return cFailed;
    if (!output.empty() && !WriteBytes(output, collector.GetData(), collector.GetData().size(), Err)) return cFailed;
    return cOk;
  }

  int64_t size = 0;
  int32_t errors = 0;
  int64_t entries = std::max<int64_t>(fpga::FileSizeOf(file), 65536);
  if (classlib::SameText(classlib::ExtractFileExt(file), ".hex")) {
    if (!fpga::LoadHexFile(file, nullptr, size, true, errors)) {
      Out << "Size: " << size << "\nErrors: " << errors << "\n";
      return cFailed;
    }
    entries = size;
  }
  fpga::TDynamicLongWordArray image(static_cast<size_t>(entries), 0);
  bool ok = fpga::LoadProgramFile(file, &image, size, false, errors);
  Out << "Size: " << size << "\nErrors: " << errors << "\n";
  if (!ok) return cFailed;
  if (!output.empty() && !WriteBytes(output, image, static_cast<size_t>(size), Err)) return cFailed;
  return cOk;
}

// The flash of the first device that has one: the SPI flash, else the processor's first region.
const std::vector<uint8_t>* FirstFlash(host::TModelChain& Chain) {
  for (int32_t d = 0; d < Chain.Count(); ++d) {
    if (host::TDataFlash* spi = Chain.SpiFlash(d)) return &spi->Memory();
    if (auto* regions = Chain.ParallelFlash(d); regions && !regions->empty()) return &regions->front();
  }
  return nullptr;
}

host::TModelChain* gScriptChain = nullptr;

int Script(const std::vector<std::string>& Args, size_t At, const std::string& ChainFile, bool Log,
           const std::string& FlashOut, std::ostream& Out, std::ostream& Err) {
  if (At + 1 != Args.size() || Args[At].rfind("--", 0) == 0) throw TUsageError{"script takes one script file"};
  const std::string file = Args[At];
  if (Missing(file, "script", Err)) return cUsage;
  std::vector<host::TChainDeviceSpec> specs;
  if (!LoadSpecs(ChainFile, specs, Err)) return cUsage;
  host::TModelChain chain(specs, ChainFile.empty() ? std::string() : classlib::ExtractFileDir(ChainFile));
  host::SetChannelLogging(chain.Channel(), Log);
  // The simulated chain needs no real time.
  fpga::SetJTagWaitHook([](uint32_t) {});
  auto workspace = classlib::MakeInterfaced<host::TWorkspace>();
  fpga::SetFlowWorkspace(workspace.Get());

  rtl::Initialize();
  fpga::Initialize();
  design::Initialize();
  script::Initialize();
  bindings::Initialize();
  gScriptChain = &chain;
  script::bind::RegisterRoutine("ChainDriver", [](int32_t Index) { return gScriptChain->Driver(Index); });
  script::bind::RegisterRoutine("ChainDeviceLink", [](int32_t Index) {
    std::string project = gScriptChain->ProjectFile(Index);
    classlib::IPtr<host::TProject> loaded;
    if (!project.empty()) loaded = host::TProject::Load(project);
    return gScriptChain->DeviceLink(Index, loaded.Get());
  });
  int result = cOk;
  {
    script::TDCScripter s;
    s.SetScriptFile(file);
    s.UseExceptions = true;
    try {
      script::Variant r;
      s.CallFunction("", r);
      if (s.Stopped()) result = cFailed;
    } catch (...) {
      Err << "qhost: " << file << ": " << classlib::CurrentExceptionMessage() << "\n";
      result = cFailed;
    }
  }
  gScriptChain = nullptr;
  bindings::Finalize();
  script::Finalize();
  design::Finalize();
  fpga::Finalize();
  rtl::Finalize();
  fpga::SetFlowWorkspace(nullptr);
  fpga::SetJTagWaitHook(nullptr);

  for (const auto& line : workspace->OutputLines()) Out << line << "\n";
  for (const auto& line : chain.Log()) Out << line << "\n";
  if (Log)
    for (const auto& line : *host::ChannelLog(chain.Channel())) Out << line << "\n";
  if (!FlashOut.empty()) {
    const std::vector<uint8_t>* flash = FirstFlash(chain);
    if (!flash) {
      Err << "qhost: " << (ChainFile.empty() ? std::string("the chain") : ChainFile) << ": no device has a flash\n";
      return cFailed;
    }
    fpga::TDynamicLongWordArray values(flash->begin(), flash->end());
    if (!WriteBytes(FlashOut, values, values.size(), Err)) return cFailed;
  }
  return result;
}

}  // namespace

int RunJtagCommand(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  try {
    std::string chainFile, flashOut;
    bool log = false;
    size_t i = 0;
    for (; i < Args.size() && Args[i].rfind("--", 0) == 0; ++i) {
      if (Args[i] == "--chain" && i + 1 < Args.size()) chainFile = Args[++i];
      else if (Args[i] == "--log") log = true;
      else if (Args[i] == "--flash-out" && i + 1 < Args.size()) flashOut = Args[++i];
      else throw TUsageError{"jtag does not take " + Args[i]};
    }
    if (i == Args.size()) throw TUsageError{"jtag takes play, load or script"};
    if (Args[i] == "script") return Script(Args, i + 1, chainFile, log, flashOut, Out, Err);
    if (!flashOut.empty()) throw TUsageError{"--flash-out belongs to script"};
    if (Args[i] == "play") return Play(Args, i + 1, chainFile, log, Out, Err);
    if (Args[i] == "load") {
      if (!chainFile.empty() || log) throw TUsageError{"--chain and --log belong to play and script"};
      return Load(Args, i + 1, Out, Err);
    }
    throw TUsageError{"unknown jtag command " + Args[i]};
  } catch (const TUsageError& e) {
    Err << "qhost: " << e.What << "\n" << cJtagUsage;
    return cUsage;
  }
}

}  // namespace qhost
