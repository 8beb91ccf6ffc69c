#pragma once
// qhost's output verbs, over the board editor Kelvra.so and the layer-stack report (host/outputs):
//
//   qhost outputs BOARD.qbd [--to DIR] [--set NAME=VALUE]...
//       opens the board in the editor, runs the report's generator (Initialize, SetOutputPath, the
//       parameter transfer with each NAME=VALUE, RunGenerator) and prints its notifications; exit 0 when
//       the generator answers True, 1 when False, 2 for wrong arguments or a board the editor refuses
//   qhost print PROJECT.qprj [--to DIR]
//       opens the project's boards (documents of kind "PCB") and writes the report's pages as
//       DIR/page_N.png (DIR: the project's folder when not given), drawn without a screen

#include <string>
#include <vector>

#include "rtl/client.h"

// Starts the board server "PCB", which the board editor Kelvra.so serves, and opens a board file in the
// editor: what the server and the editor's exports show from then on. False, with the editor's message on
// stderr, when it cannot.
bool OpenBoardInEditor(rtl::IClient& Client, const std::string& FileName);

int RunOutputsCommand(const std::vector<std::string>& Args);
int RunPrintCommand(const std::vector<std::string>& Args, int& argc, char** argv);
