#include "planner.h"

#include <climits>
#include <cstring>
#include <sys/stat.h>

#include <unordered_map>

#include "noop_record.h"

namespace zvt {

namespace {

class TPlanner {
 public:
  TPlanner(TMakefile& makefile, bool alwaysMake, TOutput& output, const TCommandLog* log)
      : FMakefile(makefile), FNodes(makefile.Nodes), FAlwaysMake(alwaysMake), FOutput(output), FLog(log),
        FSeen(makefile.Nodes.size(), kNone), FDeclared(makefile.Nodes.size(), kNone) {}

  void Visit(uint32_t root) {
    if (FNodes[root].Mark == TNode::mkDone) return;
    FNodes[root].Mark = TNode::mkVisiting;
    FStack.emplace_back(root);
    while (!FStack.empty()) {
      TFrame& frame = FStack.back();
      TNode& node = FNodes[frame.Node];
      if (frame.Next < node.Prerequisites.size()) {
        const TEdge& edge = node.Prerequisites[frame.Next++];
        TNode& p = FNodes[edge.Node];
        if (p.Mark == TNode::mkNew) {
          p.Mark = TNode::mkVisiting;
          FStack.emplace_back(edge.Node);
        } else if (p.Mark == TNode::mkVisiting) {
          Circular(edge);
        }
        continue;
      }
      // Its prerequisites are looked at: now what its commands read last time, which may add files a rule
      // makes, to be waited for.
      if (!frame.Read) {
        frame.Read = true;
        if (FLog && FMakefile.HasCommands(node) && LookAtRead(frame)) continue;
      }
      const uint32_t n = frame.Node;
      Finish(frame);
      FStack.pop_back();
      FNodes[n].Mark = TNode::mkDone;
    }
  }

  TPlan Result() { return std::move(FPlan); }

  // Every file looked at, with the stamp it had then: the nodes finished, and the files read that were
  // none of them when asked for.
  void NoteLookedAt(TNoopRecord& noop) const {
    for (const TNode& node : FNodes)
      if (node.Mark == TNode::mkDone) noop.File(node.Name, node.Exists ? node.Stamp : kNoStamp);
    for (const auto& [name, stamp] : FStamps) noop.File(name, stamp);
  }

 private:
  // A node being looked at, and what the record says of it once its prerequisites are looked at.
  struct TFrame {
    explicit TFrame(uint32_t node) : Node(node) {}
    uint32_t Node;
    uint32_t Next = 0;
    uint32_t FirstWait = 0, Waits = 0;  // its files read that a rule makes, in FWaits
    bool Read = false;         // what its commands read has been looked at
    bool Made = false;         // the record names it as made
    bool ReadChanged = false;  // a file its commands read is not as it was
    uint64_t Hash = 0;         // of the commands and prerequisites that made it
  };
  // A file read that a rule makes, and its stamp when it was read; kNone once it is no longer waited for.
  struct TWait {
    uint32_t Node;
    uint64_t Stamp;
  };

  // A dependency that goes round: an error of the makefile, unless the way round takes a file that
  // commands read (a command that reads what it writes, a file made from a target that read it before):
  // then that file is no longer waited for, and what was looked at beyond it is looked at again.
  void Circular(const TEdge& edge) {
    size_t start = 0;
    while (FStack[start].Node != edge.Node) ++start;
    for (size_t k = start; k < FStack.size(); ++k) {
      TEdge& taken = FNodes[FStack[k].Node].Prerequisites[FStack[k].Next - 1];
      if (taken.Where.Line != 0) continue;
      for (size_t j = k + 1; j < FStack.size(); ++j) FNodes[FStack[j].Node].Mark = TNode::mkNew;
      FStack.erase(FStack.begin() + static_cast<std::ptrdiff_t>(k + 1), FStack.end());
      TFrame& reader = FStack[k];
      // Compared as a file that no rule makes.
      for (uint32_t w = reader.FirstWait; w < reader.FirstWait + reader.Waits; ++w)
        if (FWaits[w].Node == taken.Node) {
          if (StampOf(FNodes[taken.Node].Name, kNone) != FWaits[w].Stamp) reader.ReadChanged = true;
          FWaits[w].Node = kNone;
        }
      taken.Node = reader.Node;  // to itself: dropped when the node is finished
      return;
    }
    std::string path;
    for (size_t k = start; k < FStack.size(); ++k) path += Quoted(FNodes[FStack[k].Node].Name) + " -> ";
    path += Quoted(FNodes[edge.Node].Name);
    throw EZvtError(words::Circular, "Circular dependency: " + path, edge.Where);
  }

  void Look(TNode& node) {
    char path[PATH_MAX];
    struct stat st;
    node.Exists = false;
    if (node.Name.size() < sizeof path) {
      std::memcpy(path, node.Name.data(), node.Name.size());
      path[node.Name.size()] = '\0';
      if (::stat(path, &st) == 0) {
        node.Exists = true;
        node.MTime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        node.Stamp = FileStamp(st);
      }
    }
  }

  // The stamp of a file commands read that is no prerequisite of theirs: another node of the makefile
  // already looked at, or a file looked at once here.
  uint64_t StampOf(std::string_view name, uint32_t n) {
    if (n != kNone && FNodes[n].Mark == TNode::mkDone) return FNodes[n].Exists ? FNodes[n].Stamp : kNoStamp;
    auto [it, fresh] = FStamps.try_emplace(name, kNoStamp);
    if (!fresh) return it->second;
    char path[PATH_MAX];
    struct stat st;
    if (name.size() < sizeof path) {
      std::memcpy(path, name.data(), name.size());
      path[name.size()] = '\0';
      if (::stat(path, &st) == 0) it->second = FileStamp(st);
    }
    return it->second;
  }

  // What the record says the target's commands read, compared with the files as they are now (its
  // prerequisites, the source and its headers mostly, are looked at already). A file read that a rule of the
  // makefile makes becomes a prerequisite to wait for, as it may be made anew first; it is compared once it
  // has been looked at. True when such prerequisites were added.
  bool LookAtRead(TFrame& frame) {
    TNode& node = FNodes[frame.Node];
    std::string_view read;
    if (!FLog->Made(node.Name, frame.Hash, read)) return false;
    frame.Made = true;
    // Its prerequisites: a few compared by name, many (a link's objects) marked and found by name once each.
    const size_t declared = node.Prerequisites.size();
    bool marked = false;
    frame.FirstWait = static_cast<uint32_t>(FWaits.size());
    uint64_t stamp;
    std::string_view name;
    while (TCommandLog::NextLearned(read, stamp, name)) {
      if (stamp == kNoStamp) {
        frame.ReadChanged = true;
        continue;
      }
      uint32_t other = kNone;
      bool isDeclared = false;
      if (declared <= kFewPrerequisites) {
        for (size_t i = 0; i < declared && !isDeclared; ++i)
          if (FNodes[node.Prerequisites[i].Node].Name == name) {
            other = node.Prerequisites[i].Node;
            isDeclared = true;
          }
        if (!isDeclared) other = FMakefile.Find(name);
      } else {
        if (!marked) {
          for (size_t i = 0; i < declared; ++i) FDeclared[node.Prerequisites[i].Node] = frame.Node;
          marked = true;
        }
        other = FMakefile.Find(name);
        isDeclared = other != kNone && FDeclared[other] == frame.Node;
      }
      if (isDeclared) {
        const TNode& pre = FNodes[other];
        if (!pre.Exists || pre.Stamp != stamp) frame.ReadChanged = true;
        continue;
      }
      if (other != kNone && other != frame.Node && FNodes[other].HasRule()) {
        FWaits.push_back({other, stamp});
        ++frame.Waits;
        node.Prerequisites.push_back(TEdge{other, {}});
      } else if (StampOf(name, other) != stamp) {
        frame.ReadChanged = true;
      }
    }
    return node.Prerequisites.size() > declared;
  }

  void Finish(const TFrame& frame) {
    const uint32_t n = frame.Node;
    TNode& node = FNodes[n];
    Look(node);
    if (!node.HasRule()) return;  // a plain file; whoever needs it checks that it is there
    // Each prerequisite counts once; the list keeps its first mention only, which is also what $^ shows.
    auto& edges = node.Prerequisites;
    size_t kept = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
      uint32_t p = edges[i].Node;
      if (FSeen[p] == n || p == n) continue;
      FSeen[p] = n;
      edges[kept++] = edges[i];
      const TNode& pre = FNodes[p];
      if (pre.Blocked) {
        node.Blocked = true;
      } else if (!pre.HasRule() && !pre.Exists) {
        FOutput.Diagnostic(words::NoRule, edges[i].Where,
                           "No rule to make " + Quoted(pre.Name) + ", needed by " + Quoted(node.Name));
        FPlan.Errors = true;
        node.Blocked = true;
      } else if (pre.Dirty || (node.Exists && pre.Exists && pre.MTime > node.MTime)) {
        node.Dirty = true;
      }
    }
    edges.resize(kept);
    if (!node.Exists) node.Dirty = true;
    if (FAlwaysMake && FMakefile.HasCommands(node)) node.Dirty = true;
    if (!node.Dirty && !node.Blocked && FLog && FMakefile.HasCommands(node) && !MadeByItsCommands(frame))
      node.Dirty = true;
    if (node.Blocked) {
      node.Dirty = false;
      return;
    }
    if (node.Dirty) {
      FPlan.Order.push_back(n);
      if (FMakefile.HasCommands(node)) ++FPlan.Steps;
    }
  }

  bool MadeByItsCommands(const TFrame& frame) {
    if (!frame.Made || frame.ReadChanged) return false;
    for (uint32_t w = frame.FirstWait; w < frame.FirstWait + frame.Waits; ++w) {
      const TWait& wait = FWaits[w];
      if (wait.Node != kNone && (!FNodes[wait.Node].Exists || FNodes[wait.Node].Stamp != wait.Stamp)) return false;
    }
    const TNode& node = FNodes[frame.Node];
    SetAutomatic(FMakefile, node, FAutomatic);
    FCommands.clear();
    try {
      ExpandCommands(FMakefile, node, FAutomatic, FCommands);
    } catch (const EZvtError&) {
      return false;  // made, the expansion fails again and says why
    }
    return TargetHash(FCommands, FAutomatic.Prerequisites) == frame.Hash;
  }

  TMakefile& FMakefile;
  std::vector<TNode>& FNodes;
  bool FAlwaysMake;
  TOutput& FOutput;
  const TCommandLog* FLog;
  TAutomatic FAutomatic;
  std::string FCommands;
  std::vector<uint32_t> FSeen;
  std::vector<uint32_t> FDeclared;  // the node whose prerequisites each node was marked as
  std::vector<TWait> FWaits;
  static constexpr size_t kFewPrerequisites = 16;
  std::unordered_map<std::string_view, uint64_t> FStamps;  // of files read that are no nodes looked at
  std::vector<TFrame> FStack;
  TPlan FPlan;
};

}  // namespace

void SetAutomatic(const TMakefile& makefile, const TNode& node, TAutomatic& automatic) {
  automatic.Target = node.Name;
  automatic.Prerequisites.clear();
  automatic.Prerequisites.reserve(node.Prerequisites.size());
  // Files read that a rule makes are waited for, but are none of the makefile's prerequisites.
  for (const TEdge& e : node.Prerequisites)
    if (e.Where.Line != 0) automatic.Prerequisites.push_back(makefile.Nodes[e.Node].Name);
}

void ExpandCommands(TMakefile& makefile, const TNode& node, const TAutomatic& automatic, std::string& out) {
  const TRule& rule = makefile.Rules[node.Rule];
  for (uint32_t i = 0; i < rule.CommandCount; ++i) {
    const TCommand& command = makefile.Commands[rule.FirstCommand + i];
    if (command.Stage) continue;
    TExpansion how;
    how.Automatic = &automatic;
    how.Where = command.Where;
    makefile.Variables.Expand(command.Text, out, how);
    out += '\n';
  }
}

TPlan Plan(TMakefile& makefile, const std::vector<uint32_t>& targets, bool alwaysMake, TOutput& output,
           const TCommandLog* log, TNoopRecord* noop) {
  TPlanner planner(makefile, alwaysMake, output, log);
  for (uint32_t t : targets) planner.Visit(t);
  TPlan plan = planner.Result();
  if (noop && plan.Steps == 0 && !plan.Errors) planner.NoteLookedAt(*noop);
  return plan;
}

}  // namespace zvt
