#pragma once
// A makefile read into a dependency graph: one node per name (target or plain file), the prerequisites of
// each, the rules that carry commands, and the variables.
//
// The dialect: "#" begins a comment (at the start of a line, or after a blank outside double quotes);
// "NAME = value" defines a variable, expanded when used; "targets : prerequisites" adds prerequisites to each
// target (several rules may name one target) and is expanded when read; lines indented by blanks or a tab
// that follow a rule are its commands, expanded when they run. Names in double quotes may hold blanks.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "diagnostics.h"
#include "variables.h"

namespace zvt {

inline constexpr uint32_t kNone = UINT32_MAX;

struct TEdge {
  uint32_t Node;
  // The rule line that named the prerequisite; no line for a file that the target's commands read last
  // time and a rule makes, which the target waits for without naming it among its prerequisites ($^).
  TLocation Where;
};

struct TCommand {
  std::string_view Text;  // without its indentation, not yet expanded
  TLocation Where;
  bool Stage = false;     // it reports the build's stages to the host (IsStageLine): the record leaves it out
};

struct TRule {
  uint32_t FirstCommand = 0;
  uint32_t CommandCount = 0;
  TLocation Where;
};

struct TNode {
  std::string_view Name;
  std::vector<TEdge> Prerequisites;
  TLocation RuleWhere;   // the first rule naming it as a target; Line 0 when no rule does
  uint32_t Rule = kNone; // the rule whose commands make it

  // Filled by the planner.
  enum TMark : uint8_t { mkNew, mkVisiting, mkDone };
  TMark Mark = mkNew;
  bool Exists = false;
  bool Dirty = false;    // will be made (its commands run, or it stands for a file that is not there)
  bool Blocked = false;  // cannot be made: a prerequisite is missing or failed
  int64_t MTime = 0;     // nanoseconds, when it exists
  uint64_t Stamp = 0;    // FileStamp, when it exists
  uint32_t Pending = 0;  // prerequisites still to be made
  uint32_t Place = 0;    // in the plan's order
  std::vector<uint32_t> Dependents;

  bool HasRule() const { return RuleWhere.Line != 0; }
};

class TMakefile {
 public:
  explicit TMakefile(TOutput& output) : FOutput(output) {}
  TMakefile(const TMakefile&) = delete;
  TMakefile& operator=(const TMakefile&) = delete;

  // Reads one makefile; a further one adds to what the first defined. Raises F2 when the file cannot be
  // read, E1 on text it cannot understand.
  void Read(const std::string& path);
  // Reads makefile text; fileIndex is the name's index in the output, for messages.
  void Parse(uint32_t fileIndex, std::unique_ptr<char[]> text, size_t size);

  uint32_t Find(std::string_view name) const;
  bool HasCommands(const TNode& node) const { return node.Rule != kNone && Rules[node.Rule].CommandCount != 0; }

  std::vector<TNode> Nodes;
  std::vector<TRule> Rules;
  std::vector<TCommand> Commands;
  TVariables Variables;
  uint32_t DefaultTarget = kNone;

 private:
  uint32_t Intern(std::string_view name);
  std::string_view Store(std::string_view text);
  void ParseRule(std::string_view targets, std::string_view prerequisites, TLocation where);
  void AddCommand(std::string_view text, TLocation where);

  TOutput& FOutput;
  std::vector<std::unique_ptr<char[]>> FTexts;
  std::vector<std::unique_ptr<char[]>> FNameBlocks;
  size_t FNameBlockUsed = 0;
  size_t FNameBlockSize = 0;
  std::unordered_map<std::string_view, uint32_t> FIndex;

  // The rule being read: its targets and, once it has commands, its rule index.
  std::vector<uint32_t> FCurrentTargets;
  bool FInRule = false;
  uint32_t FCurrentRule = kNone;
  TLocation FCurrentRuleWhere;
  std::string FScratch, FExpanded, FName;
};

}  // namespace zvt
