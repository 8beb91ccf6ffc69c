#pragma once
// Memory made present ahead of its use.

namespace platform {

// Makes the whole pages between from and to present and writable in one call, rather than one fault per page
// as they are first touched (a page only partly in the range is left to come as usual). Only a hint: a kernel
// without the call leaves them all to come as they are touched.
void MakePagesPresent(const void* from, const void* to);

}  // namespace platform
