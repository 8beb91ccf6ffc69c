#include "planner.h"

#include <climits>
#include <cstring>
#include <sys/stat.h>

#include <unordered_map>

namespace zvt {

namespace {

class TPlanner {
 public:
  TPlanner(TMakefile& makefile, bool alwaysMake, TOutput& output, const TCommandLog* log)
      : FMakefile(makefile), FNodes(makefile.Nodes), FAlwaysMake(alwaysMake), FOutput(output), FLog(log),
        FSeen(makefile.Nodes.size(), kNone) {}

  void Visit(uint32_t root) {
    if (FNodes[root].Mark == TNode::mkDone) return;
    FNodes[root].Mark = TNode::mkVisiting;
    FStack.push_back({root, 0});
    while (!FStack.empty()) {
      TFrame& frame = FStack.back();
      TNode& node = FNodes[frame.Node];
      if (frame.Next < node.Prerequisites.size()) {
        const TEdge& edge = node.Prerequisites[frame.Next++];
        TNode& p = FNodes[edge.Node];
        if (p.Mark == TNode::mkNew) {
          p.Mark = TNode::mkVisiting;
          FStack.push_back({edge.Node, 0});
        } else if (p.Mark == TNode::mkVisiting) {
          Circular(edge);
        }
        continue;
      }
      uint32_t n = frame.Node;
      FStack.pop_back();
      Finish(n);
      FNodes[n].Mark = TNode::mkDone;
    }
  }

  TPlan Result() { return std::move(FPlan); }

 private:
  struct TFrame {
    uint32_t Node;
    size_t Next;
  };

  [[noreturn]] void Circular(const TEdge& edge) {
    std::string path;
    bool inCycle = false;
    for (const TFrame& f : FStack) {
      if (f.Node == edge.Node) inCycle = true;
      if (inCycle) path += Quoted(FNodes[f.Node].Name) + " -> ";
    }
    path += Quoted(FNodes[edge.Node].Name);
    throw EZvtError(words::Circular, "Circular dependency: " + path, edge.Where);
  }

  void Look(TNode& node) {
    char path[PATH_MAX];
    struct stat st;
    node.Exists = false;
    if (node.Name.size() >= sizeof path) return;
    std::memcpy(path, node.Name.data(), node.Name.size());
    path[node.Name.size()] = '\0';
    if (::stat(path, &st) != 0) return;
    node.Exists = true;
    node.MTime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    node.Stamp = FileStamp(st);
  }

  // A file the target's commands read: one of its prerequisites as the makefile names it (the source, its
  // headers: looked at already, and found without a look-up), another node of the makefile already looked
  // at, or a file looked at once here.
  uint64_t StampOf(const TNode& node, std::string_view name) {
    for (const TEdge& e : node.Prerequisites) {
      const TNode& p = FNodes[e.Node];
      if (p.Name == name) return p.Exists ? p.Stamp : kNoStamp;
    }
    uint32_t n = FMakefile.Find(name);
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

  void Finish(uint32_t n) {
    TNode& node = FNodes[n];
    Look(node);
    if (!node.HasRule()) return;  // a plain file; whoever needs it checks that it is there
    // Each prerequisite counts once; the list keeps its first mention only, which is also what $^ shows.
    auto& edges = node.Prerequisites;
    size_t kept = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
      uint32_t p = edges[i].Node;
      if (FSeen[p] == n) continue;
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
    if (!node.Dirty && !node.Blocked && FLog && FMakefile.HasCommands(node) && !MadeByItsCommands(node))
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

  bool MadeByItsCommands(const TNode& node) {
    SetAutomatic(FMakefile, node, FAutomatic);
    FCommands.clear();
    try {
      ExpandCommands(FMakefile, node, FAutomatic, FCommands);
    } catch (const EZvtError&) {
      return false;  // made, the expansion fails again and says why
    }
    std::string_view read;
    if (!FLog->MadeBy(node.Name, TargetHash(FCommands, FAutomatic.Prerequisites), &read)) return false;
    uint64_t stamp;
    std::string_view name;
    while (TCommandLog::NextLearned(read, stamp, name))
      if (stamp == kNoStamp || StampOf(node, name) != stamp) return false;
    return true;
  }

  TMakefile& FMakefile;
  std::vector<TNode>& FNodes;
  bool FAlwaysMake;
  TOutput& FOutput;
  const TCommandLog* FLog;
  TAutomatic FAutomatic;
  std::string FCommands;
  std::vector<uint32_t> FSeen;
  std::unordered_map<std::string_view, uint64_t> FStamps;  // of files read that are no nodes looked at
  std::vector<TFrame> FStack;
  TPlan FPlan;
};

}  // namespace

void SetAutomatic(const TMakefile& makefile, const TNode& node, TAutomatic& automatic) {
  automatic.Target = node.Name;
  automatic.Prerequisites.clear();
  automatic.Prerequisites.reserve(node.Prerequisites.size());
  for (const TEdge& e : node.Prerequisites) automatic.Prerequisites.push_back(makefile.Nodes[e.Node].Name);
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
           const TCommandLog* log) {
  TPlanner planner(makefile, alwaysMake, output, log);
  for (uint32_t t : targets) planner.Visit(t);
  return planner.Result();
}

}  // namespace zvt
