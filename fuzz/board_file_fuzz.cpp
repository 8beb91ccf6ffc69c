// The stand-in board editor's board reader: any text either gives a board or is refused with
// EBoardFileError naming the file and a line. Nothing a board file lists is dropped: each [Layer N] section
// is one layer of the board, each [Object N] one object under its handle N.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "host/kelvra/board_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string file = "fuzz.qbd";
  kelvra::IPtr<kelvra::TBoard> board;
  try {
    board = kelvra::ParseBoardFile(text, file);
  } catch (const kelvra::EBoardFileError& e) {
    fuzz::Check(e.Message().rfind(file + ":", 0) == 0);
    return 0;
  }
  // The sections as the lines name them (a header is a line that begins with "[").
  size_t layers = 0, objects = 0;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t lf = rest.find('\n');
    const std::string_view line = rest.substr(0, lf);
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
    if (line.rfind("[Layer ", 0) == 0) ++layers;
    if (line.rfind("[Object ", 0) == 0) ++objects;
  }
  fuzz::Check(board->ElectricalStack.size() + board->MechanicalLayers.size() == layers);
  fuzz::Check(board->Objects().size() == objects);
  std::set<uint32_t> ids;
  for (const auto& l : board->ElectricalStack) fuzz::Check(ids.insert(l.ID).second);
  for (const auto& l : board->MechanicalLayers) fuzz::Check(ids.insert(l.ID).second);
  for (const auto& [handle, object] : board->Objects()) fuzz::Check(handle >= 1 && handle <= INT32_MAX && object);
  return 0;
}
