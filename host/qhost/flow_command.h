#pragma once
// qhost's flow verb: a programmable-logic project's flow, built by the project's flow script and run on the
// terminal as the host's flow workbench would run it.
//
//   qhost flow PROJECT.qprj [NODE] [--if-out-of-date | --all | --whole | --state | --edit]
//
// The project's [Flow] section names the flow script, whose function CreateFlow (Driver) builds the flow
// through the script bindings and gives its root; Driver is the device-chain driver of the section's
// Device (nil without one). Every node gets the section's BasePath and the project (the root passes them
// to its children; a dependency outside the tree gets them from qhost). NODE (default the
// root) is the stage name of a node of the tree, case ignored. Without an option the node's Run runs it;
// the options pick RunIfOutOfDate, RunAll or RunWholeStage, print the node's tree, or open the node's
// properties (the project is saved when they changed it). Before any of them the states are brought up to
// date as a workbench showing the flow keeps them: UpdateFlowState on the root's dependencies outside the
// tree (each before what depends on it), then on the root. A node that cannot run (a flow without
// stages) is not run: qhost says so and ends with "Flow Did Not Run". Exit code: 0 when the run succeeded,
// 1 when it did not (or did not run), 2 for wrong arguments or a project or script that cannot give a flow
// (one that is no regular file included).
//
// A flow script gives the root of its flow (a vendor flow's category, or a stage):
//
//   function CreateFlow(Driver);
//   var Synth, Map;
//   begin
//     Synth := TFlowStage_VendorProcess.Create('.vhd', '.ngc', '.srp', 'Synth', 'Synthesize', '', 'Xst',
//                                              '/opt/tools/xst', Driver);
//     Map := TFlowStage_VendorProcess.Create('.ngc', '.ncd', '.mrp', 'Map', '&Map', '', 'Map', '/opt/tools/map',
//                                            Driver);
//     Map.AddDependency(Synth);
//     Result := Map;
//   end;

#include <string>
#include <vector>

#include "classlib/interfaces.h"
#include "host/stub/host.h"
#include "rtl/device_interfaces.h"

namespace qhost {

enum class TFlowEntry { Run, IfOutOfDate, All, WholeStage, State, Edit };

struct TFlowCommand {
  std::string Project;
  std::string Node;  // empty: the root
  TFlowEntry Entry = TFlowEntry::Run;
};

// The verb's arguments (after "flow"); False with the problem for a usage error.
bool ParseFlowArguments(const std::vector<std::string>& Arguments, TFlowCommand& Command, std::string& Problem);

// The node whose stage name is Name (case ignored): the root, then its children depth first, then the
// dependencies, each node looked at once; nil when there is none.
classlib::IPtr<rtl::IProcessFlow> FindFlowNode(rtl::IProcessFlow* Root, const std::string& Name);

// The tree below Node, one line a node, indented two blanks a level: "<name>: <state>", followed by
// " (after A, B)" when the node depends on others. The stored states are shown; call UpdateFlowState first.
std::vector<std::string> FlowStateLines(rtl::IProcessFlow* Node);

// Runs the verb inside the host's event loop. interruptFd becomes readable when a stop signal arrives;
// every node of the flow is then asked to stop.
int RunFlowCommand(host::THost& Host, const TFlowCommand& Command, int InterruptFd);

}  // namespace qhost
