/*
 * Gives each test a throwaway copy of the demo files and runs the built vorlix inside it on a
 * pseudo-terminal. Sessions stay in sessions_ until teardown, which checks them all for sanitizer
 * reports. The file helpers resolve names against dir_, so a test changes the configuration there
 * before it launches.
 */
#include "e2e/vorlix_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

void VorlixE2E::SetUp() {
  std::string tmpl = (fs::temp_directory_path() / "vxe2e-XXXXXX").string();
  // mkdtemp replaces the X's in place, so tmpl names the real folder only after this call.
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  dir_ = tmpl;
  fs::copy(e2e::SourcePath("demo"), dir_, fs::copy_options::recursive);
}

void VorlixE2E::TearDown() {
  for (auto& s : sessions_) EXPECT_FALSE(s->SanitizerReport()) << s->Raw();
  // Sessions are destroyed before the folder they run in is deleted.
  sessions_.clear();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

e2e::PtyOptions VorlixE2E::Options() const {
  e2e::PtyOptions o;
  o.program = e2e::BuildPath("vorlix");
  o.cwd = dir_;
  o.env = {"VORLIX_DRIVES=C=" + dir_, "VORLIX_PRINTER=" + dir_ + "/printed"};
  return o;
}

e2e::PtySession& VorlixE2E::Launch(const e2e::PtyOptions& o) {
  // Held by pointer, so references returned earlier stay valid when a test launches again and the
  // vector grows.
  sessions_.push_back(std::make_unique<e2e::PtySession>(o));
  return *sessions_.back();
}

e2e::PtySession& VorlixE2E::StartAtMenu() {
  e2e::PtySession& s = Launch(Options());
  // EXPECT, since gtest's ASSERT macros need a function returning void.
  EXPECT_TRUE(s.Started()) << s.Error();
  EXPECT_TRUE(s.WaitForRowText(1, "Fichier   Répertoire   Outils    Configuration   ?"))
      << s.Dump();
  return s;
}

e2e::PtySession& VorlixE2E::StartInViewer() {
  UseDoorMode();
  e2e::PtySession& s = Launch(Options());
  EXPECT_TRUE(s.Started()) << s.Error();
  EXPECT_TRUE(s.WaitForRowText(1, "Retour Menu Principal")) << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(5, "Fichier    : CATDISK3.ZIP : 61234 octets")) << s.Dump();
  return s;
}

std::vector<std::string> VorlixE2E::Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Text after the last CR LF is dropped: "a\r\nb" yields only "a".
  for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
    lines.push_back(text.substr(start, p - start));
  return lines;
}

void VorlixE2E::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(fs::path(dir_) / name, std::ios::binary);
  out << bytes;
}

std::string VorlixE2E::ReadFile(const std::string& name) const {
  std::ifstream in(fs::path(dir_) / name, std::ios::binary);
  std::stringstream ss;
  // A missing file yields an empty string, as an empty one does; Exists tells them apart.
  ss << in.rdbuf();
  return ss.str();
}

bool VorlixE2E::Exists(const std::string& name) const {
  return fs::exists(fs::path(dir_) / name);
}

void VorlixE2E::UseDoorMode() const {
  WriteFile("vorlix.cfg",
            "[CRITERE_REPERTOIRE]\r\nZone\r\n[DEBUT_LIGNE]\r\n1\r\n[FIN_LIGNE]\r\n53\r\n"
            "[DOOR_BBS]\r\n1\r\n[FICHIER_DOOR]\r\nFICHIERS.LST\r\n[END]\r\n");
}

void VorlixE2E::ExpectRestored(e2e::PtySession& s) {
  EXPECT_EQ(s.TermiosDiff(s.Termios()), "");
  EXPECT_FALSE(s.AltScreen());
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.Mouse(), e2e::MouseMode::kOff);
}
