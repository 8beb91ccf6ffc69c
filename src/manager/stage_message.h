#pragma once
// The stage messages that the make tool's stage-message client sends while a build runs: comma-separated
// items, cut by the delimited-text rule (blanks separate too; an item in double quotes stays whole).
// "START", stage, item and "END", stage, item report a build stage; any other first item is a kind with
// two texts. Further items are ignored.

#include <optional>
#include <string>
#include <string_view>

namespace manager {

enum TStageMessageKind { smStageStarted, smStageEnded, smStageMessage };

struct TStageMessage {
  TStageMessageKind Kind = smStageMessage;
  std::string Name;    // the first item as sent: "START", "END" or the kind
  std::string First;   // the stage (START, END) or the first text
  std::string Second;  // the item (START, END) or the second text
};

// nullopt for a message of fewer than three items, which is ignored. START and END are recognised with
// case ignored.
std::optional<TStageMessage> ParseStageMessage(std::string_view text);

}  // namespace manager
