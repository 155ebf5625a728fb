// The DOS file layer: drives A: to K: mapped to host folders, a current
// directory per drive, paths resolved without regard to letter case against
// host names or their 8.3 names, "~N" aliases for names that are not 8.3.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Reads VORLIX_DRIVES (default "C=/", e.g. "C=/srv/bbs;D=/mnt/cdrom") and
// makes the drive holding the host's current folder current, with that
// folder as its directory. May be called again; the layer also starts over
// by itself when something else changed the host working folder.
void InitDrives();

// Why the start folder cannot serve as HomeDir (no drive holds it, or its
// DOS form is longer than 50 characters), with how to map a drive with
// VORLIX_DRIVES; "" when it can.
std::string StartFolderProblem();

// The current directory of the current drive, "C:\BBS" (or "C:\" at a root).
std::string CurrentDir();
char CurrentDrive();
// The host folder of the current directory of the current drive; the host
// working folder is kept equal to it.
std::string CurrentHostDir();
// The DOS form of a host folder, or "" when no drive holds it.
std::string DosFormOf(const std::string& host_folder);

// Changes; false when the drive or directory does not exist, or when the
// directory's DOS form would pass 50 characters ("C:\..."). A path may name
// another drive ("D:\X"): that drive's directory changes, the current drive
// stays.
bool ChangeDrive(char letter);
bool ChangeDir(std::string_view path);

// The host path of an existing file or folder; raises "Path not found" when
// a folder on the way is missing and "File not found" for the last part.
std::string ResolveExisting(std::string_view path);
// The host path to create a file at: an existing file of that name in any
// letter case is reused, otherwise the name is used as spelled ("Bad file
// name" when it holds a character that no DOS name may hold).
std::string ResolveForCreate(std::string_view path);
// The host folder a DOS folder path names ("" or "D:" for a drive's current
// directory) and whether it is the root of its drive; "Path not found".
std::string ResolveFolder(std::string_view path, bool* at_root = nullptr);

// One entry of a host folder with its 8.3 name.
struct Entry {
  std::string host;        // the host name
  std::string short_name;  // "FILES.LST", "LONGNA~1.TXT"
  bool is_dir = false;
};
// The entries of a host folder in name order, hidden names left out.
std::vector<Entry> ReadFolder(const std::string& host_folder);

// DOS wildcard match of a pattern ("*.*", "*. ", "?X*.LST") on an 8.3 name.
bool WildcardMatch(std::string_view pattern, std::string_view short_name);

// Free bytes on the drive holding a host folder.
unsigned long long FreeBytes(const std::string& host_folder);

}  // namespace dos
