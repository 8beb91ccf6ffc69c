#pragma once
// Runs the plan: up to -j commands at a time, each target's commands in order. With one job the commands
// write straight to zvt's output; with more, each command's output is collected and printed whole, after
// its command line, when it ends, so that the output of parallel commands never mixes.
//
// With a command log, each command is told where to write the files it read, as gcc and cpp take it: a
// fresh file named in DEPENDENCIES_OUTPUT (beside the log, since gcc takes a blank in the value for the
// start of a target's name: elsewhere when the log's path holds one). When the command has ended the file is
// read (dependency_file.h) and removed, each file named there is looked at, and the log keeps them with
// their stamps once the target is made. A target whose list cannot be read (or whose command says it could
// not tell) is not noted as made: what it read is not known, so the next build makes it again. Before the
// first command, the files that runs of zvt which are gone left there are removed.
//
// A command whose arguments are too long for the system gets them through a response file ("@FILE", as
// gcc and the binutils read it), beside the dependency files.
//
// Given a progress prefix, zvt says what it makes: the prefix and "#TOTAL" for each step made, and, for a
// target whose commands do not report their stage to the host themselves (a person's own makefile), the
// prefix, "zvt:" and "Making 'NAME'" as it starts, which the host shows as the status.
//
// A stage line that runs the product's stage-message client (Sollent beside zvt) starts no process: zvt
// sends the message itself, as the client would, and the target's next command starts at once.

#include <poll.h>

#include <functional>
#include <queue>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "makefile.h"
#include "options.h"
#include "planner.h"
#include "platform/process.h"

namespace zvt {

class TBuilder {
 public:
  // log (may be nil) is told of each target made and of each whose commands failed.
  TBuilder(TMakefile& makefile, const TOptions& options, TOutput& output, TCommandLog* log = nullptr);
  ~TBuilder();

  // The exit code: 0, 1 when a command failed, 2 after a makefile error or when the log could not be
  // written (then nothing more starts). When a stop signal comes, the running commands are ended (their
  // process groups), what they had begun to write is removed, and Run returns at once.
  int Run(const TPlan& plan);

 private:
  enum TResult { rsMade, rsFailed, rsSkipped };
  struct TJob {
    uint32_t Node = 0;
    uint32_t Next = 0;  // the next command of the node's rule
    TAutomatic Automatic;
    std::unique_ptr<platform::TProcess> Process;
    std::string Output;  // the running command's line and output, while output is collected
    TLocation Where;     // of the running command
    bool IgnoreError = false;
    std::string Commands;  // the commands run so far, expanded, each followed by "\n" (stage lines left out)
    std::string DependencyFile;  // of the running command, while there is one
    std::string ResponseFile;    // of the running command, while there is one
    timespec Started{};          // when the running command started
    std::vector<TLearnedFile> Learned;  // what its commands read
    bool Unknown = false;        // what a command read could not be learned: the target is not noted as made
  };

  void StartReady();
  bool Advance(TJob& job);
  bool CommandEnded(TJob& job, int code, const std::string& reason);
  void Finish(uint32_t node, TResult result);
  void WaitAndCollect();
  void StopAll();
  void RemoveBegun(const TNode& node);
  void RecordFailed();
  void Print(TJob& job, std::string_view text);
  void PrepareSpawning();
  bool PrepareLearning();
  void SweepBeside(const std::string& stem) const;
  void Learn(TJob& job);
  void DropMadePrerequisites(TJob& job);
  bool PassThroughResponseFile(TJob& job, std::string& why);
  void EndCommandFiles(TJob& job);
  std::string Lookup(const std::string& program);
  bool IsOwnStageClient(const std::string& program);

  TMakefile& FMakefile;
  const TOptions& FOptions;
  TOutput& FOutput;
  TCommandLog* FLog;
  bool FCollect;  // more than one job (and commands that run): each command's output is collected
  // Nodes whose prerequisites are made, by their place in the plan: one job makes them in plan order.
  std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<uint64_t>> FReady;
  void MakeReady(uint32_t node) { FReady.push(uint64_t{FMakefile.Nodes[node].Place} << 32 | node); }
  std::vector<std::unique_ptr<TJob>> FRunning;
  bool FStopping = false;
  bool FFailed = false;
  bool FMakefileError = false;
  bool FRecordError = false;  // a note could not be written: nothing more is started
  std::string FProgressPrefix;
  std::string FProgressLine;
  platform::TSpawnOptions FSpawn;
  bool FSpawnPrepared = false;  // FSpawn's environment and FSearchPath are set
  std::string FSearchPath;
  std::unordered_map<std::string, std::string> FPrograms;
  std::unordered_map<std::string, bool> FStageClients;  // by the path found: the stage-message client beside zvt
  std::vector<pollfd> FWaitFor;
  // Where the commands write what they read: FDependencyStem + ".N.d" for the Nth command; the variable
  // that names it in FSpawn's environment; a folder of zvt's own made for them, when there is one.
  std::string FDependencyStem;
  size_t FDependencyVariable = 0;
  uint64_t FDependencyFiles = 0;
  std::string FTemporaryFolder;
  bool FNowhereToLearn = false;  // no folder for the dependency files: nothing a program does is known
  std::vector<uint32_t> FMarked;  // the target whose prerequisites made by rules each node was marked as
};

}  // namespace zvt
