// Scenarios of vx_vore on the scripted console: a scratch folder (drive C:)
// holding the companion's settings file and help text, and a fresh state.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/errors.h"
#include "common/term/console.h"
#include "companion/entry.h"
#include "companion/state.h"
#include "support/fixtures.h"

class CompanionTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    vore::VX = vore::CompanionState{};
  }

  // The 17 lines of a settings file as vorlix writes it.
  static std::string Settings(int lines, int scheme, int cps, const std::string& version = " 1 ",
                              const std::vector<std::string>& slots = {"FICHIERS.LST"}) {
    std::string s =
        " Fichier Configuration courante de VORLIX\r\n " + std::string(43, '-') + "\r\n";
    for (int v : {lines, scheme, cps, 0, 0, 0}) s += " " + std::to_string(v) + " \r\n";
    s += version + "\r\n";
    for (size_t i = 0; i < 5; ++i) s += (i < slots.size() ? slots[i] : "") + "\r\n";
    return s + " \r\n \r\n \r\n";
  }
  void WriteSettings(int lines, int scheme = 1, int cps = 3, const std::string& version = " 1 ") {
    WriteFile("vx_dat.cfg", Settings(lines, scheme, cps, version));
  }
  // A help text of `n` lines: "ligne 1", "ligne 2", ...
  void WriteHelp(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "ligne " + std::to_string(i) + "\r\n";
    WriteFile("vx_aide.txt", s);
  }

  // Runs the companion's start-up and action; true when it returned by
  // itself, false when the script ran out first (the screen still waits).
  bool Run(const std::string& arg) {
    try {
      vore::CompanionStartUp(arg);
      return true;
    } catch (const ScriptStop&) {
      return false;
    }
  }

  int Fg(int row, int col) { return CellFg(Con().CellAt(row, col)); }
  int Bg(int row, int col) { return CellBg(Con().CellAt(row, col)); }
  int Ch(int row, int col) { return Con().ReadChar(row, col); }
};
