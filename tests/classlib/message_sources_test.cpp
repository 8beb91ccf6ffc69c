#include "classlib/message_sources.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "classlib/classlib.h"

using namespace classlib;

namespace {

class MessageSourcesTest : public testing::Test {
 protected:
  void TearDown() override {
    ClearMessageSources();
    SetProcessMessagesHook(nullptr);
  }
  std::string FLog;
};

TEST_F(MessageSourcesTest, ProcessMessagesRunsThePumpThenEverySourceInOrder) {
  SetProcessMessagesHook([this] { FLog += "pump "; });
  AddMessageSource([this] { FLog += "a "; });
  int b = AddMessageSource([this] { FLog += "b "; });
  AddMessageSource([this] { FLog += "c "; });
  ProcessMessages();
  EXPECT_EQ(FLog, "pump a b c ");

  FLog.clear();
  RemoveMessageSource(b);
  RemoveMessageSource(12345);  // unknown: ignored
  ProcessMessages();
  EXPECT_EQ(FLog, "pump a c ");
}

TEST_F(MessageSourcesTest, SourcesMayRemoveAndAddSourcesWhileTheyRun) {
  int second = 0, self = 0;
  AddMessageSource([&] {
    FLog += "a ";
    RemoveMessageSource(second);  // not run any more, this very round included
    AddMessageSource([this] { FLog += "new "; });  // waits for the next round
  });
  second = AddMessageSource([this] { FLog += "b "; });
  self = AddMessageSource([&] {
    FLog += "c ";
    RemoveMessageSource(self);  // a source that goes by itself
  });
  ProcessMessageSources();
  EXPECT_EQ(FLog, "a c ");
  FLog.clear();
  ProcessMessageSources();
  EXPECT_EQ(FLog, "a new ");
}

TEST_F(MessageSourcesTest, ASourceThatProcessesMessagesIsNotEnteredAgain) {
  int depth = 0;
  SetProcessMessagesHook([this] { FLog += "pump "; });
  AddMessageSource([&] {
    ++depth;
    FLog += "source" + std::to_string(depth) + " ";
    ProcessMessages();  // the pump runs, the sources do not
    --depth;
  });
  ProcessMessages();
  EXPECT_EQ(FLog, "pump source1 pump ");
}

TEST_F(MessageSourcesTest, AFailingSourceLeavesTheRegistryUsable) {
  AddMessageSource([this] {
    FLog += "x ";
    throw std::runtime_error("boom");
  });
  EXPECT_THROW(ProcessMessageSources(), std::runtime_error);
  EXPECT_THROW(ProcessMessageSources(), std::runtime_error);  // still served: the guard was released
  EXPECT_EQ(FLog, "x x ");
}

TEST_F(MessageSourcesTest, DescriptorsAreTheRegisteredSourcesOnesExceptWhileTheyRun) {
  std::vector<int> seen;
  AddMessageSource([] {}, [](std::vector<int>& d) { d.insert(d.end(), {7, 9}); });
  AddMessageSource([] {});  // a source that has nothing to wait on
  int third = AddMessageSource([&] { MessageSourceDescriptors(seen); },
                               [](std::vector<int>& d) { d.push_back(4); });
  std::vector<int> all{1};  // appended to, not replaced
  MessageSourceDescriptors(all);
  EXPECT_EQ(all, (std::vector<int>{1, 7, 9, 4}));

  // Inside a source the sources cannot be served, so a waiter there must not wake on their descriptors.
  ProcessMessageSources();
  EXPECT_TRUE(seen.empty());

  RemoveMessageSource(third);
  all.clear();
  MessageSourceDescriptors(all);
  EXPECT_EQ(all, (std::vector<int>{7, 9}));
}

TEST_F(MessageSourcesTest, FinalizeForgetsTheSources) {
  AddMessageSource([this] { FLog += "a "; });
  Finalize();
  Initialize();
  ProcessMessages();
  EXPECT_EQ(FLog, "");
}

}  // namespace
