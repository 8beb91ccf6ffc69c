/*
 * Keeps the host's client and server in module-wide counted references and builds the other host
 * calls on them. InitializeClient must run before the client shortcuts have any effect; it and
 * FinalizeClient are counted, so nested pairs share one client. The grouping conversions use only
 * the constant tables.
 */
#include "rtl/client.h"

#include "classlib/sysutils.h"
#include "rtl/host_api.h"

namespace rtl {

namespace {

// Written at start-up on the loading thread; the module's own code never changes them afterwards.
IPtr<IClient> gClient;
// InitializeClient leaves this alone; it is filled through SetServer and cleared together with the
// client.
IPtr<IServerModule> gServer;
int gUnitCount = 0;

}  // namespace

const char* const cWebUpdateCheckFrequencyTexts[7] = {
    "Never", "On Quorin Valdren startup", "Every day", "Every 3 days", "Every week", "Every 2 weeks",
    "Every month"};
// The order must follow TDocumentsBarGrouping, because both conversions use the position as the
// enum value.
const char* const cDocumentsBarGroupingTexts[3] = {"None", "By Document Kind", "By Project"};
const TLabsFeature cLabsFeatures[2] = {
    {"{90ED77A2-FBE1-4E56-9A7A-9C8A0031800C}", "Extended C-to-Hardware Features"},
    {"{FCA70C4D-2EDF-4693-9D69-ADE740D9C73B}", "Two New Automatic (Route To Mouse) Modes for Interactive Routing"}};

IPtr<IClient> Client() { return gClient; }
void SetClient(IClient* AClient) { gClient = AClient; }
IPtr<IServerModule> Server() { return gServer; }
void SetServer(IServerModule* AServer) { gServer = AServer; }

IPtr<ISceneManager> GetSceneManager() {
  static TModuleExport sceneManager(cWorkspaceModuleName, "SceneManager");
  return CallModuleExport<ISceneManager>(sceneManager);
}

std::string DocBarGroupingToString(TDocumentsBarGrouping Value) {
  if (Value < dbgNone || Value > dbgByProject) return {};
  return cDocumentsBarGroupingTexts[Value];
}

TDocumentsBarGrouping StringToDocBarGrouping(const std::string& Text) {
  // The numeric and Boolean spellings are tested before the display texts, so "true" gives index
  // 1, "By Document Kind".
  if (Text == "1" || classlib::SameText(Text, "True")) return dbgByDocKind;
  if (Text == "0" || classlib::SameText(Text, "False")) return dbgNone;
  for (int i = 0; i < 3; ++i)
    if (classlib::SameText(Text, cDocumentsBarGroupingTexts[i])) return static_cast<TDocumentsBarGrouping>(i);
  return dbgNone;
}

void SendHostProcessMessage(const std::string& Process, char* Parameters, int32_t MaxParameterSize,
                            IServerDocumentView* Context) {
  IPtr<IClient> client = Client();
  if (!client) return;
  IPtr<IProcessLauncher> launcher = classlib::Supports<IProcessLauncher>(client);
  // A missing client is tolerated silently above, but a client without a launcher raises.
  if (!launcher) throw classlib::EInvalidCast("Interface not supported");
  classlib::OleCheck(launcher->SendMessage(Process, Parameters, MaxParameterSize, Context));
}

uintptr_t GetHostMainWindowHandle() {
  IPtr<IClient> client = Client();
  if (!client) return 0;
  uintptr_t handle = 0;
  classlib::OleCheck(client->GetMainWindowHandle(handle));
  return handle;
}

void InitializeClient() {
  if (gUnitCount++ > 0) return;
  // The client procedures are bound first because the next call goes through them.
  SetAllClientApiProcedures();
  IPtr<IClient> client;
  ClientAPI_GetClientInterface(client);
  SetClient(client.Get());
}

void FinalizeClient() {
  // After two InitializeClient calls the first call here only lowers the count to 1 and the second
  // releases. The zero test keeps a surplus call from making the count negative.
  if (gUnitCount == 0 || --gUnitCount > 0) return;
  gClient = nullptr;
  gServer = nullptr;
}

}  // namespace rtl
