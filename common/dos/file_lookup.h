// Finding the files of a listing's entries in the folders a site names for
// its downloads: by name without regard to letter case, in any depth of
// subfolders, and by size where the listing gives one. Nothing outside the
// named folders is ever found: links that lead out of them are passed over,
// and links to folders are never followed (no loops, no way out).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace dos {

// What the caller wants: the entry's name (blanks already trimmed) and its
// size in bytes from the listing; 0 (or less) matches any size.
struct WantedFile {
  std::string name;
  double size = 0;
};

enum class LookupState { kFound, kMissing, kAmbiguous };

struct FoundFile {
  LookupState state = LookupState::kMissing;
  std::string host;  // the file's host path (its real path when reached by a link)
  std::string name;  // its name on disk
  long long size = 0;
  dev_t dev = 0;  // what the file is, so opening it later can check that
  ino_t ino = 0;  // it is still the same one
};

// One result per wanted file, in the same order. `host_folders` are host
// paths; those that do not exist (or are not folders) are skipped and
// listed in `missing_folders` when given.
std::vector<FoundFile> LookupFiles(const std::vector<std::string>& host_folders,
                                   const std::vector<WantedFile>& wanted,
                                   std::vector<std::string>* missing_folders = nullptr);

// Opens a file LookupFiles found, for reading, close-on-exec: -1 unless it
// is still that same regular file (not replaced by another or by a link
// since the lookup).
int OpenFoundFile(const FoundFile& file);

}  // namespace dos
