// Journeys of the real vorlix: a scratch folder holding a copy of the demo
// files, mapped as drive C:, and a session of vorlix started in it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/errors.h"
#include "e2e/harness.h"

class VorlixE2E : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Options to start vorlix in the scratch folder (C: is that folder).
  e2e::PtyOptions Options() const;
  e2e::PtySession& Launch(const e2e::PtyOptions& o);
  // Launches with Options() and waits for the main menu bar.
  e2e::PtySession& StartAtMenu();
  // Door mode on the demo listing: the viewer at its first entry.
  e2e::PtySession& StartInViewer();

  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Switches the copied vorlix.cfg to door mode on the demo listing.
  void UseDoorMode() const;

  // The lines of a file's text, each ended by CR LF.
  static std::vector<std::string> Lines(const std::string& text);

  // The terminal is as vorlix found it.
  static void ExpectRestored(e2e::PtySession& s);

  std::string dir_;
  std::vector<std::unique_ptr<e2e::PtySession>> sessions_;
};
