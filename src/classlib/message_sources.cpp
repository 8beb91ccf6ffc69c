/*
 * Keeps a list of callbacks and calls them in the order they were added. Adding and removing edit
 * the live list, while a run walks a copy and checks each id against the live list just before the
 * call. A flag held for the length of a run turns nested runs and descriptor queries into no-ops.
 */
#include "classlib/message_sources.h"

#include <memory>
#include <utility>
#include <vector>

namespace classlib {

namespace {

struct TEntry {
  int Id;
  std::shared_ptr<TMessageSource> Source;  // shared, so that a source can remove itself while it runs
  TMessageSourceDescriptors Descriptors;
};

struct TSources {
  std::vector<TEntry> Entries;
  int NextId = 1;
  bool Running = false;
};

TSources& Sources() {
  static TSources sources;
  return sources;
}

bool Registered(int id) {
  for (const TEntry& e : Sources().Entries)
    if (e.Id == id) return true;
  return false;
}

}  // namespace

int AddMessageSource(TMessageSource source, TMessageSourceDescriptors descriptors) {
  TSources& s = Sources();
  int id = s.NextId++;
  s.Entries.push_back({id, std::make_shared<TMessageSource>(std::move(source)), std::move(descriptors)});
  return id;
}

void RemoveMessageSource(int id) {
  auto& entries = Sources().Entries;
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (it->Id == id) {
      entries.erase(it);
      return;
    }
}

void ProcessMessageSources() {
  TSources& s = Sources();
  if (s.Running) return;
  s.Running = true;
  // Clears the flag on each way out, so a source that throws does not leave later runs blocked.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{s.Running};
  // Run over a copy: sources may add or remove sources, themselves included.
  std::vector<TEntry> snapshot = s.Entries;
  // If source 1 removes source 2, the copy still holds 2, but Registered(2) is false by then.
  for (const TEntry& e : snapshot)
    if (Registered(e.Id) && *e.Source) (*e.Source)();
}

void MessageSourceDescriptors(std::vector<int>& descriptors) {
  const TSources& s = Sources();
  if (s.Running) return;
  for (const TEntry& e : s.Entries)
    if (e.Descriptors) e.Descriptors(descriptors);
}

void ClearMessageSources() { Sources().Entries.clear(); }

}  // namespace classlib
