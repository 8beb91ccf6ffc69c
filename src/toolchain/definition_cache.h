#pragma once
// Toolchain definitions as read, kept beside the compiled scripts, so that a process whose definition files
// are as they were does not parse their XML again.
//
// One file per definition file, in the compiled-script cache's folder: <path mark>.tcd (the mark as the
// compiled program's name has it, from the definition's full path). It starts with one line: magic, format
// version, space, eight hex digits of the CRC-32 of what follows, LF. Then, each field written in turn: the
// definition's path, its whole stamp (identity, size, times) as it was taken before the file was read, the
// stamp of the library that wrote the cache (another build reads its definitions again: what a reader makes
// of a file may have changed with it), and the toolchain as the reader made it, before any include is
// merged.
//
// A kept definition is taken only when everything holds: the format, the checksum, the path, the library's
// stamp and the definition's stamp as it is now; a definition that was changed, touched, replaced or linked
// anew is read again. A foreign, old or damaged file is stale, never trusted. Failures to write are passed
// over: the file is read again next time.

#include <memory>
#include <string>

#include "toolchain/generation_record.h"

namespace toolchain {

class TToolChain;

// The kept toolchain of the definition at `path` whose stamp (taken before anything is read) is `stamp`;
// nil when there is none that holds, or the cache is off. Its option index is built anew, with what that
// reports, as the reader builds it.
std::unique_ptr<TToolChain> ReadCachedDefinition(const std::string& path, const TFileStamp& stamp);
// Keeps the toolchain just read from the definition at `path` (stamped `stamp` before it was read).
void WriteCachedDefinition(const TToolChain& toolchain, const std::string& path, const TFileStamp& stamp);
// The file that keeps the definition at `path`.
std::string CachedDefinitionFileName(const std::string& path);

}  // namespace toolchain
