// Shared test fixtures: a scratch folder that is the current folder for the
// test and drive C:, and a fresh scripted console.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/term/script_backend.h"
#include "common/user_state.h"
#include "common/term/term_profile.h"

// Makes a fresh temporary folder the current folder and maps drive C: to it
// (VORLIX_DRIVES, put back afterwards), so DOS names read "C:\..." whatever
// else lies in the temporary folder; removes it afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes a file (bytes as given) in the scratch folder.
  void WriteFile(const std::string& name, const std::string& bytes);
  std::string ReadFile(const std::string& name);
  std::string dir_;
  std::string old_cwd_;
  std::optional<std::string> old_drives_;
};

// A scratch folder and a scripted console.
class ScreenTest : public TempDirTest {
 protected:
  void SetUp() override;
  ScriptBackend* script_ = nullptr;
  // The text of a screen row, columns col..col+len-1.
  std::string Row(int row, int col = 1, int len = 80);
  // The screen at `rows` rows, `s.ScreenLines` following it: 25, 43 or 50
  // chosen on a terminal that shows them, any other number a terminal of
  // that many rows with 25 chosen (80 x 24).
  void UseHeight(UserState& s, int rows);
};

// Takes every command line given to the shell instead of running it, for as
// long as it lives; `on_command` (when set) runs for each line.
class ShellRecorder {
 public:
  ShellRecorder();
  ~ShellRecorder();
  std::vector<std::string> commands;
  std::function<void(const std::string&)> on_command;
};

// The profile of TERM `term` (may be null) outside tmux and screen, with
// VORLIX_CHARSET unset, on the default link.
inline TermProfile ProfileOfTerm(const char* term) {
  TermEnv env;
  env.term = term;
  return ResolveTermProfile(env);
}
