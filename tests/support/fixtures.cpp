/*
 * Builds the surroundings of a test in layers: first the scratch folder, entered and mapped as
 * drive C:, then the scripted console. The current folder and VORLIX_DRIVES belong to the whole
 * process, so TearDown puts both back.
 */
#include "support/fixtures.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/dos/dosfs.h"
#include "common/dos/shell.h"
#include "common/term/console.h"

namespace fs = std::filesystem;

void TempDirTest::SetUp() {
  old_cwd_ = fs::current_path().string();
  std::string tmpl = (fs::temp_directory_path() / "vxtest-XXXXXX").string();
  char* made = ::mkdtemp(tmpl.data());
  ASSERT_NE(made, nullptr);
  dir_ = made;
  fs::current_path(dir_);
  // Stays empty when the variable was unset, so that TearDown unsets it rather than leaving an
  // empty value.
  if (const char* old = std::getenv("VORLIX_DRIVES")) old_drives_ = old;
  ::setenv("VORLIX_DRIVES", ("C=" + dir_).c_str(), 1);
  dos::InitDrives();
}

void TempDirTest::TearDown() {
  fs::current_path(old_cwd_);
  if (old_drives_) {
    ::setenv("VORLIX_DRIVES", old_drives_->c_str(), 1);
  } else {
    ::unsetenv("VORLIX_DRIVES");
  }
  // With an error code remove_all reports a failure here instead of throwing.
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void TempDirTest::WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(fs::path(dir_) / name, std::ios::binary);
  out << bytes;
}

std::string TempDirTest::ReadFile(const std::string& name) {
  std::ifstream in(fs::path(dir_) / name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void ScreenTest::SetUp() {
  TempDirTest::SetUp();
  script_ = &InstallScriptConsole();
}

void ScreenTest::UseHeight(UserState& s, int rows) {
  bool chosen = rows == 25 || rows == 43 || rows == 50;
  script_->terminal_rows = chosen ? 0 : rows;
  s.ChosenLines = static_cast<int16_t>(chosen ? rows : 25);
  // Tracking starts before SetHeight so that s.ScreenLines receives the new height.
  Con().TrackScreenLines(&s.ScreenLines);
  Con().SetHeight(s.ChosenLines);
}

std::string ScreenTest::Row(int row, int col, int len) {
  return Con().TextAt(row, col, len);
}

ShellRecorder::ShellRecorder() {
  // The hook holds this object's address, so the destructor has to take it out.
  SetShellHook([this](const std::string& line) {
    commands.push_back(line);
    if (on_command) on_command(line);
    return true;
  });
}

ShellRecorder::~ShellRecorder() {
  SetShellHook(nullptr);
}
