/*
 * Checks the client access functions, the text forms of some settings and the notification
 * objects. The client tests work on process-wide state, namely the client pointer and the export
 * resolver, so they set what they depend on first. The notification tests build an object, query
 * it through its getters, which answer a status code and fill a reference parameter, and compare
 * both.
 */
#include "rtl/client.h"

#include <gtest/gtest.h>

#include "rtl/host_api.h"
#include "rtl/notifications.h"

using namespace rtl;

TEST(Client, NilUntilSet) {
  // Clearing the client first makes the result independent of tests that ran earlier in the
  // process.
  SetClient(nullptr);
  EXPECT_FALSE(Client());
  EXPECT_FALSE(Server());
  EXPECT_EQ(GetHostMainWindowHandle(), 0u);
}

TEST(Client, DocumentsBarGroupingTexts) {
  struct Case {
    const char* Text;
    TDocumentsBarGrouping Expect;
  } cases[] = {{"true", dbgByDocKind},      {"TRUE", dbgByDocKind},          {"1", dbgByDocKind},
               {"0", dbgNone},              {"False", dbgNone},              {"By Project", dbgByProject},
               {"by document kind", dbgByDocKind}, {"NONE", dbgNone},        {"x", dbgNone},
               {"2", dbgNone},              {" 1", dbgNone},                 {"", dbgNone}};
  // Words match in either case, but blanks aren't trimmed: "1" groups by document kind while " 1"
  // falls back to none, as do unknown texts and the empty one.
  for (const auto& c : cases) EXPECT_EQ(StringToDocBarGrouping(c.Text), c.Expect) << c.Text;
  EXPECT_EQ(DocBarGroupingToString(dbgNone), "None");
  EXPECT_EQ(DocBarGroupingToString(dbgByDocKind), "By Document Kind");
  EXPECT_EQ(DocBarGroupingToString(dbgByProject), "By Project");
  EXPECT_STREQ(cWebUpdateCheckFrequencyTexts[wucfStartup], "On Quorin Valdren startup");
  EXPECT_STREQ(cWebUpdateCheckFrequencyTexts[wucfEveryMonth], "Every month");
  EXPECT_STREQ(cLabsFeatures[1].Id, "{FCA70C4D-2EDF-4693-9D69-ADE740D9C73B}");
}

TEST(Client, SceneManagerIsNilWhileTheWorkspaceModuleIsMissing) {
  int lookups = 0;
  // The resolver finds nothing and counts just the one export of interest, so other lookups during
  // the calls don't disturb the count.
  SetExportResolver([&](const std::string& module, const std::string& name) -> void* {
    if (module == "Brackwold.DLL" && name == "SceneManager") ++lookups;
    return nullptr;
  });
  // Bindings made earlier have to be dropped, or the calls below could be answered without asking
  // the new resolver.
  ResetHostApiBinding();
  EXPECT_FALSE(GetSceneManager());
  EXPECT_FALSE(GetSceneManager());
  // Two calls cause two lookups, so a failed lookup isn't remembered and a module that turns up
  // later can still be found.
  EXPECT_EQ(lookups, 2);
  // The resolver refers to the local counter and must be removed before this function returns.
  SetExportResolver(nullptr);
  ResetHostApiBinding();
}

TEST(Notifications, AnswerTheirTypedInterfaces) {
  auto module = classlib::MakeInterfaced<TModuleNotification>("TextEdit", 12);
  // The cast chooses one interface base of the object as the starting point for the query.
  auto typed = classlib::Supports<IModuleNotification>(static_cast<IModuleNotification*>(module.Get()));
  ASSERT_TRUE(typed);
  // The typed interface leads back to the general one, but not to that of another notification
  // kind.
  EXPECT_TRUE(classlib::Supports<INotification>(typed));
  EXPECT_FALSE(classlib::Supports<IViewNotification>(typed));
  int32_t code = 0;
  std::string name;
  EXPECT_EQ(typed->GetCode(code), classlib::S_OK);
  EXPECT_EQ(typed->GetModuleName(name), classlib::S_OK);
  EXPECT_EQ(code, 12);
  EXPECT_EQ(name, "TextEdit");

  auto plain = classlib::MakeInterfaced<TNotificationWithCode>(301);
  EXPECT_TRUE(classlib::Supports<INotification>(static_cast<INotification*>(plain.Get())));
  EXPECT_EQ(plain->Code(), 301);
}

TEST(Notifications, EmptyFieldsComeOutEmpty) {
  auto batch = TFastCrossSelectNotification::CreateBatch(7, "SCH");
  // Presetting true and "stale" proves that the getters overwrite the caller's variables even when
  // the notification has nothing to report.
  bool selected = true;
  std::string text = "stale";
  int32_t code = 0;
  EXPECT_EQ(batch->GetCode(code), classlib::S_OK);
  EXPECT_EQ(code, 7);
  EXPECT_EQ(batch->GetState_SelectionState(selected), classlib::S_OK);
  EXPECT_FALSE(selected);
  EXPECT_EQ(batch->GetState_ObjectType(text), classlib::S_OK);
  EXPECT_EQ(text, "");
  EXPECT_EQ(batch->GetState_SourceKind(text), classlib::S_OK);
  EXPECT_EQ(text, "SCH");

  auto document = TDocumentNotification::Create(3, nullptr);
  text = "stale";
  EXPECT_EQ(document->GetOldFileName(text), classlib::S_OK);
  EXPECT_EQ(text, "");
  text = "stale";
  EXPECT_EQ(document->GetVcsRevisionString(text), classlib::S_OK);
  EXPECT_EQ(text, "");
  IPtr<IServerDocument> serverDocument;
  EXPECT_EQ(document->GetServerDocument(serverDocument), classlib::S_OK);
  EXPECT_FALSE(serverDocument);

  // The three ways to create a document notification differ in which text they fill: a rename
  // carries the old file name, a status change the revision, and the plain form neither.
  auto renamed = TDocumentNotification::CreateForRename(3, nullptr, "old.c");
  EXPECT_EQ(renamed->GetOldFileName(text), classlib::S_OK);
  EXPECT_EQ(text, "old.c");
  auto vcs = TDocumentNotification::CreateForVCSStatusChange(3, nullptr, "r42");
  EXPECT_EQ(vcs->GetVcsRevisionString(text), classlib::S_OK);
  EXPECT_EQ(text, "r42");
  // The variable still holds "r42" from the call above, so the empty result shows that the
  // revision didn't end up in the old file name.
  EXPECT_EQ(vcs->GetOldFileName(text), classlib::S_OK);
  EXPECT_EQ(text, "");
}

// A getter doesn't let an error escape as an exception. It empties the result, answers a failure
// code and leaves the message to be fetched separately. With one board id stored, index 0 works
// and index 1 is already out of bounds.
TEST(Notifications, AFailingGetterEmptiesItsResultAndAnswersTheFailure) {
  auto soft = classlib::MakeInterfaced<TSoftDesignNotification>(5);
  EXPECT_EQ(soft->AddBoardUniqueId("B1"), classlib::S_OK);
  EXPECT_EQ(soft->AddFirmwareVersion("1.2"), classlib::S_OK);
  int32_t count = 0;
  EXPECT_EQ(soft->GetBoardUniqueIdCount(count), classlib::S_OK);
  EXPECT_EQ(count, 1);
  std::string text;
  EXPECT_EQ(soft->GetBoardUniqueIds(0, text), classlib::S_OK);
  EXPECT_EQ(text, "B1");
  EXPECT_EQ(soft->GetFirmwareVersions(0, text), classlib::S_OK);
  EXPECT_EQ(text, "1.2");
  text = "stale";
  EXPECT_EQ(soft->GetBoardUniqueIds(1, text), classlib::E_UNEXPECTED);
  EXPECT_EQ(text, "");
  EXPECT_EQ(classlib::TakeErrorInfoMessage(), "List index out of bounds (1)");
}

TEST(Notifications, RequestAndStatusChange) {
  // The second argument is the initial request result, which stays 1 until SetRequestResult
  // replaces it.
  auto request = classlib::MakeInterfaced<TDocumentRequest>(9, 1, nullptr);
  int32_t result = 0;
  EXPECT_EQ(request->GetRequestResult(result), classlib::S_OK);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(request->SetRequestResult(4), classlib::S_OK);
  EXPECT_EQ(request->GetRequestResult(result), classlib::S_OK);
  EXPECT_EQ(result, 4);

  auto vcs = TVCSNotification::CreateForStatusChanged(2, "a.c;b.c", "Modified");
  std::string text;
  EXPECT_EQ(vcs->GetFileNames(text), classlib::S_OK);
  // The list of file names comes back as the one string that was passed in, not split at the
  // semicolon.
  EXPECT_EQ(text, "a.c;b.c");
  EXPECT_EQ(vcs->GetStatusText(text), classlib::S_OK);
  EXPECT_EQ(text, "Modified");
}
