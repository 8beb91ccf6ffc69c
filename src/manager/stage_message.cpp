/*
 * Splits one message into items and sorts it by its first item, keeping the next two as plain
 * text.
 */
#include "manager/stage_message.h"

#include <vector>

#include "classlib/string_list.h"
#include "classlib/sysutils.h"

namespace manager {

std::optional<TStageMessage> ParseStageMessage(std::string_view text) {
  std::vector<std::string> items = classlib::SplitDelimited(text, ',');
  if (items.size() < 3) return std::nullopt;
  TStageMessage m;
  if (classlib::SameText(items[0], "START"))
    m.Kind = smStageStarted;
  else if (classlib::SameText(items[0], "END"))
    m.Kind = smStageEnded;
  // The kind is settled before this move, which leaves items[0] unspecified.
  m.Name = std::move(items[0]);
  m.First = std::move(items[1]);
  m.Second = std::move(items[2]);
  return m;
}

}  // namespace manager
