// A few of the host executable's exports, for tests of the default resolver: loaded into the global scope,
// they answer a lookup in the main program as the host's own exports do.

#include <cstdint>
#include <cstring>

#define HOST_EXPORT extern "C" __attribute__((visibility("default")))

HOST_EXPORT bool VFSAPI_VFS_FileExists(const char* Name) { return std::strcmp(Name, "/present") == 0; }
HOST_EXPORT int32_t VFSAPI_VFS_GetMappedDriveCount() { return 3; }
HOST_EXPORT bool VFSAPI_VFS_DirectoryExists(const char*) { return true; }
HOST_EXPORT bool ClientAPI_GetPrefAnimatedPanels() { return true; }
HOST_EXPORT bool VFSAPI_VFS_IsValidPath(const char*) { return true; }
