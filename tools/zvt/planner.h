#pragma once
// Decides what a build has to make before anything runs: each file reached from the wanted targets is
// looked at once, and a target is out of date when it is missing, older than a prerequisite, has a
// prerequisite that will be made, or (with a command log) was not made by the commands and from the
// prerequisites it has now, or its commands read a file that has changed since or is gone. So the number
// of steps is known before the first command starts. A file read by many targets is looked at once. A file
// its commands read that a rule of the makefile makes (a generated header) is a prerequisite to wait for:
// made anew first, it makes the target again in the same build.

#include <cstdint>
#include <vector>

#include "command_log.h"
#include "diagnostics.h"
#include "makefile.h"
#include "noop_record.h"

namespace zvt {

struct TPlan {
  std::vector<uint32_t> Order;  // the nodes to make, each after its prerequisites
  uint32_t Steps = 0;           // those of them that have commands
  bool Errors = false;          // a missing prerequisite was reported; what depends on it is blocked
};

// Raises E4 for a circular dependency. Reports each prerequisite that is neither a file nor a target (E2)
// and carries on, so that with -k the rest can still be made. noop, when given, is told of every file
// looked at, with its stamp, once the plan is known to make nothing: a plan that makes something leaves
// no note, and notes nothing.
TPlan Plan(TMakefile& makefile, const std::vector<uint32_t>& targets, bool alwaysMake, TOutput& output,
           const TCommandLog* log = nullptr, TNoopRecord* noop = nullptr);

// The commands of a target as the record counts them: each line expanded for it, followed by "\n", the
// stage lines left out. Raises E1 as the expansion does.
void ExpandCommands(TMakefile& makefile, const TNode& node, const TAutomatic& automatic, std::string& out);
// What the automatic variables of a target's commands stand for (after the planner has made its
// prerequisites each count once).
void SetAutomatic(const TMakefile& makefile, const TNode& node, TAutomatic& automatic);

}  // namespace zvt
