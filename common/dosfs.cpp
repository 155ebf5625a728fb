// Provisional file layer: host paths relative to the current folder. The
// full drive map and 8.3 resolution replace it.
#include "common/dosfs.h"

#include <unistd.h>

#include <filesystem>

#include "common/errors.h"

namespace fs = std::filesystem;

namespace dos {

void InitDrives() {}
std::string StartFolderProblem() { return ""; }

std::string CurrentDir() {
  return "C:" + fs::current_path().string();
}
char CurrentDrive() {
  return 'C';
}
std::string DosFormOf(const std::string& host_folder) {
  return "C:" + host_folder;
}
bool ChangeDrive(char) {
  return true;
}
bool ChangeDir(std::string_view path) {
  return ::chdir(std::string(path).c_str()) == 0;
}

std::string ResolveExisting(std::string_view path) {
  std::string p(path);
  if (!fs::exists(p)) Raise(ErrCode::FileNotFound, p);
  return p;
}

std::string ResolveForCreate(std::string_view path) {
  return std::string(path);
}

std::vector<Entry> ReadFolder(const std::string&) {
  return {};
}
bool WildcardMatch(std::string_view, std::string_view) {
  return true;
}
unsigned long long FreeBytes(const std::string&) {
  return 0;
}

}  // namespace dos
