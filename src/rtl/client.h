#pragma once
// The module-wide host client and server references, the shortcuts built on the client, and the constant
// tables of the client-server declarations.

#include <cstdint>
#include <string>

#include "rtl/host_interfaces.h"

namespace rtl {

// The host client; nil when none was stored. Every caller tests for nil and then does nothing.
IPtr<IClient> Client();
// Stores the client with a counted reference of its own, released at shut-down or by the next SetClient.
void SetClient(IClient* AClient);
IPtr<IServerModule> Server();
void SetServer(IServerModule* AServer);

// The host's scene manager from the already loaded workspace module; nil while that module (or its export)
// is missing, and looked up again on the next call.
IPtr<ISceneManager> GetSceneManager();

// The workspace module of the host and the C types of its exports.
inline constexpr const char* cWorkspaceModuleName = "Brackwold.DLL";
using TSceneManagerExport = HRESULT(ISceneManager** Result);

extern const char* const cWebUpdateCheckFrequencyTexts[7];
extern const char* const cDocumentsBarGroupingTexts[3];

struct TLabsFeature {
  const char* Id;
  const char* Title;
};
extern const TLabsFeature cLabsFeatures[2];

std::string DocBarGroupingToString(TDocumentsBarGrouping Value);
// "1" or "True" give 1, "0" or "False" 0, a display text (case ignored) its index, anything else 0.
TDocumentsBarGrouping StringToDocBarGrouping(const std::string& Text);

// Runs the host process ("Server:Process") synchronously through the client's process launcher; the host may
// write its answer into Parameters, within MaxParameterSize bytes. Nothing without a client; raises when the
// client has no process launcher or the host fails.
void SendHostProcessMessage(const std::string& Process, char* Parameters, int32_t MaxParameterSize,
                            IServerDocumentView* Context);
// The host's main window; 0 without a client.
uintptr_t GetHostMainWindowHandle();

// Start-up: binds the client family (once) and stores the host's client. Shut-down releases it.
void InitializeClient();
void FinalizeClient();

}  // namespace rtl
