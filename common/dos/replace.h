// Replacing a file whole (vx_dat.cfg): the new bytes go to a temporary file
// of a unique name beside the file, which takes the file's place only once
// it is written out. A failure on the way leaves the old file as it was.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace dos {

struct Replacement {
  int fd = -1;         // the temporary, open for writing
  std::string target;  // the file replaced: the end of a symbolic link's chain
  std::string temp;    // the temporary, in the target's folder
};

// Makes the temporary for replacing the file at host path `host`. A target
// this process may not write (nor its folder) is refused before anything is
// made, so it stays untouched. The temporary is created new (O_EXCL, never
// through a link) with a hidden name of its own, and gets the target's mode
// and, where the process may, its owner. 0 on success, else the errno.
int BeginReplace(const std::string& host, Replacement& r);

// Writes the temporary out to the disk and renames it over the target;
// 0 on success, else the errno (the temporary is then removed). Without
// `sync` the rename does not wait for the disk: for files the program can
// make again (a crash may leave the old file or a damaged new one, never
// a mix of the two).
int CommitReplace(Replacement& r, bool sync = true);

// Drops the temporary, quietly; the target stays as it was.
void AbandonReplace(Replacement& r) noexcept;

// The host path a symbolic link chain ends at (the path itself when it is
// not a link); links that point nowhere still give the path they name.
std::string LinkTarget(const std::string& host);

}  // namespace dos
