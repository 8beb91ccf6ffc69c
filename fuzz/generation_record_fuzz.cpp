// The generation record (<makefile>.mki) on any content, checked for a project as a build would check it:
// the check answers whether the record holds, and never lets a failure out. Its files, probes and scans name
// paths of the folder it runs in (a source that includes a header, a folder, a FIFO). A record that holds
// the first time holds again, having noted the new stamps of the files it read again.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "toolchain/generation_record.h"
#include "toolchain/project_dummy.h"
#include "toolchain/tool_chain.h"
#include "toolchain/toolchain.h"
#include "toolchain/toolchain_xml_parser.h"

namespace {

struct TSetUp {
  std::string Folder;
  std::unique_ptr<toolchain::TToolChain> Toolchain;
  std::unique_ptr<toolchain::TProjectDummy> Project;
  std::string Makefile;

  TSetUp() {
    Folder = fuzz::Folder("generation_record_fuzz");
    // The compiled-script cache of this process stays in its folder.
    ::setenv("XDG_CACHE_HOME", Folder.c_str(), 1);
    toolchain::Initialize();
    fuzz::Check(::mkdir("src", 0700) == 0);
    fuzz::WriteFile("src/main.c", "#include \"main.h\"\n");
    fuzz::WriteFile("src/main.h", "#include \"config.h\"\n");
    fuzz::WriteFile("src/start.s", ".include \"regs.inc\"\n");
    fuzz::Check(::mkfifo("fifo", 0600) == 0);
    auto doc = toolchain::LoadXmlText(
        "<tool_chain><name>M</name><obj_suffix>.o</obj_suffix><tool_definitions><tool id=\"CC\">"
        "<suffix_src value=\".c\"/><suffix_dest value=\".o\"/><action>cc %file</action></tool>"
        "</tool_definitions></tool_chain>",
        "fuzz.tcc");
    toolchain::TToolchainXmlParser parser;
    Toolchain = parser.ReadToolchain(*doc);
    Project = toolchain::TProjectDummy::Create();
    Project->Folder = Folder;
    Project->Name = "fuzz";
    Project->CurrentToolchain = Toolchain.get();
    Makefile = Folder + "/fuzz.mak";
    fuzz::WriteFile(Makefile, "all :\n");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TSetUp* const setUp = new TSetUp;  // kept to the end, as a build's process keeps its project
  const std::string record = toolchain::GenerationRecordPath(setUp->Makefile);
  fuzz::WriteFile(record, std::string(reinterpret_cast<const char*>(data), size));
  if (toolchain::GenerationRecordHolds(*setUp->Project, setUp->Makefile))
    fuzz::Check(toolchain::GenerationRecordHolds(*setUp->Project, setUp->Makefile));
  return 0;
}
