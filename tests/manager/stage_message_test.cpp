/*
 * Checks, from a table of texts, how ParseStageMessage cuts a stage message into kind, name and
 * two operands, and which texts it turns down. Each row becomes a test of its own, so one failing
 * text does not hide the others.
 */
#include "manager/stage_message.h"

#include <gtest/gtest.h>

using namespace manager;

namespace {

// When taken is false the parser must return nothing, and the fields after it are placeholders
// that no check reads.
struct StageCase {
  const char* text;
  bool taken;
  TStageMessageKind kind;
  const char* name;
  const char* first;
  const char* second;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StageCase; without it a failing row would be shown as the raw bytes of its pointers.
void PrintTo(const StageCase& c, std::ostream* os) { *os << "[" << c.text << "]"; }

class ParseStageMessageTest : public testing::TestWithParam<StageCase> {};

TEST_P(ParseStageMessageTest, SplitsAndSortsByTheFirstItem) {
  const StageCase& c = GetParam();
  auto m = ParseStageMessage(c.text);
  ASSERT_EQ(m.has_value(), c.taken) << "[" << c.text << "]";
  // A rejected text has passed by here; m is empty, and reading through it below would be
  // undefined.
  if (!m) return;
  EXPECT_EQ(m->Kind, c.kind) << c.text;
  EXPECT_EQ(m->Name, c.name) << c.text;
  EXPECT_EQ(m->First, c.first) << c.text;
  EXPECT_EQ(m->Second, c.second) << c.text;
}

// A trailing comma opens an item but a trailing blank does not: "START,compile," has three items,
// the last empty, and is taken, while "START,compile " has two and is not.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseStageMessageTest,
    testing::Values(
        StageCase{"START,compile,main.c", true, smStageStarted, "START", "compile", "main.c"},
        StageCase{"END,compile,main.c", true, smStageEnded, "END", "compile", "main.c"},
        StageCase{"start,link,out/app.elf", true, smStageStarted, "start", "link", "out/app.elf"},  // case ignored
        StageCase{"End,link,out/app.elf", true, smStageEnded, "End", "link", "out/app.elf"},
        StageCase{"WARN,a,b,c", true, smStageMessage, "WARN", "a", "b"},  // further items ignored
        StageCase{"STARTED,a,b", true, smStageMessage, "STARTED", "a", "b"},
        // blanks separate items too: a target with a blank is cut unless it is quoted
        StageCase{"START,compile,C:\\My Project\\a.o", true, smStageStarted, "START", "compile", "C:\\My"},
        StageCase{"START,compile,\"C:\\My Project\\a.o\"", true, smStageStarted, "START", "compile",
                  "C:\\My Project\\a.o"},
        StageCase{"START compile main.c", true, smStageStarted, "START", "compile", "main.c"},
        StageCase{"START,,main.c", true, smStageStarted, "START", "", "main.c"},
        StageCase{"START,compile,", true, smStageStarted, "START", "compile", ""},  // trailing comma: empty item
        // fewer than three items: ignored
        StageCase{"START,compile", false, smStageMessage, "", "", ""},
        StageCase{"START,compile ", false, smStageMessage, "", "", ""},
        StageCase{"START", false, smStageMessage, "", "", ""},
        StageCase{"", false, smStageMessage, "", "", ""}));

}  // namespace
