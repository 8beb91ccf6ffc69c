#pragma once
// The folders a walk has entered, by device and inode: a folder reached again through a link is searched
// once, and a link that loops ends.

#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>

#include "classlib/file_sysutils.h"

namespace rtl {

class TFolderWalk {
 public:
  // False for a folder entered before, and for what is no folder.
  bool Enter(const std::string& folder) {
    struct stat st {};
    if (::stat(classlib::NativePath(folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return FSeen.insert({st.st_dev, st.st_ino}).second;
  }

 private:
  std::set<std::pair<dev_t, ino_t>> FSeen;
};

}  // namespace rtl
