#pragma once
// What the scripts of toolchain definition files see besides the language and the library bindings: the
// toolchain core's ten classes (script contexts, option variables, the passes, the global object, tool
// options), the host routines Obj2Int, VFS_Assign, FindFiles, CopyFile and GetEnvironmentVariable, the host
// interface methods AddMessage (IMessagesManager) and StopServer (IClient), and the constant cVarCurToolId.

#include <string>

namespace classlib {
class TStrings;
}

namespace toolchain {

// Registers everything with the script engine; a second call in one engine life does nothing.
void RegisterScriptInterface();

// The files under the folder that match one of the ';'-separated masks ("*.*" when empty) and carry no
// attribute outside `attr` (folders only when asked for), searching sub-folders when asked: sorted, once each.
void FindFiles(const std::string& path, const std::string& fileMasks, int32_t attr, bool subFolders,
               classlib::TStrings& fileList);

}  // namespace toolchain
