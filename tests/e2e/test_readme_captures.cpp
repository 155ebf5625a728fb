// The screen captures of README.md, taken from the real vorlix and vx_vore
// on a scratch copy of demo/: the test walks to each screen and compares
// its text with the README's copy, so the README shows what the programs
// show. VORLIX_UPDATE_README=1 (or scripts/readme-captures) rewrites the
// README's copies instead.
//
// In README.md a capture is a fenced text block between
//   <!-- capture:NAME -->  and  <!-- /capture -->
// holding the 25 rows of an 80x25 screen, trailing blanks cut.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/vorlix_fixture.h"

using e2e::PtySession;

namespace {

const char kOpen[] = "<!-- capture:";
const char kClose[] = "<!-- /capture -->";

bool Updating() {
  const char* v = std::getenv("VORLIX_UPDATE_README");
  return v != nullptr && std::string(v) == "1";
}

// The screen as a user reads it: every row, its trailing blanks cut.
std::string Capture(const PtySession& s) {
  std::string out;
  for (int r = 1; r <= s.Rows(); ++r) {
    std::string row = s.Row(r);
    row.erase(row.find_last_not_of(' ') + 1);
    out += row + "\n";
  }
  return out;
}

std::string Block(const std::string& capture) {
  return "```text\n" + capture + "```\n";
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The README's copy of each capture, by name: the text between the fence
// lines. A block whose shape is wrong is given as "" (it then differs).
std::map<std::string, std::string> ParseCaptures(const std::string& readme) {
  std::map<std::string, std::string> found;
  size_t at = 0;
  while ((at = readme.find(kOpen, at)) != std::string::npos) {
    size_t name_end = readme.find(" -->\n", at);
    size_t close = readme.find(kClose, at);
    if (name_end == std::string::npos || close == std::string::npos) break;
    std::string name = readme.substr(at + sizeof kOpen - 1, name_end - at - (sizeof kOpen - 1));
    std::string body = readme.substr(name_end + 5, close - name_end - 5);
    const std::string fence = "```text\n";
    if (body.rfind(fence, 0) == 0 && body.size() >= fence.size() + 4 &&
        body.compare(body.size() - 4, 4, "```\n") == 0) {
      found[name] = body.substr(fence.size(), body.size() - fence.size() - 4);
    } else {
      found[name] = "";
    }
    at = close;
  }
  return found;
}

// `readme` with the body of each named block replaced by its capture.
std::string Rewrite(std::string readme, const std::map<std::string, std::string>& captures) {
  for (const auto& [name, capture] : captures) {
    std::string open = kOpen + name + " -->\n";
    size_t at = readme.find(open);
    if (at == std::string::npos) continue;
    size_t body = at + open.size();
    size_t close = readme.find(kClose, body);
    if (close == std::string::npos) continue;
    readme.replace(body, close - body, Block(capture));
  }
  return readme;
}

// The rows where `a` and `b` differ, numbered from 1, for the failure text.
std::string RowDiff(const std::string& want, const std::string& got) {
  std::vector<std::string> w, g;
  std::string line;
  std::istringstream ws(want), gs(got);
  while (std::getline(ws, line)) w.push_back(line);
  while (std::getline(gs, line)) g.push_back(line);
  std::string out;
  for (size_t i = 0; i < std::max(w.size(), g.size()); ++i) {
    std::string a = i < w.size() ? w[i] : "(none)";
    std::string b = i < g.size() ? g[i] : "(none)";
    if (a == b) continue;
    out += "  row " + std::to_string(i + 1) + "\n    README: " + a + "\n    screen: " + b + "\n";
  }
  return out;
}

class ReadmeCaptures : public VorlixE2E {
 protected:
  // Takes the screen `name` once every text of `ready` shows. When
  // comparing, it waits for the README's copy to show, as the last cells of
  // a frame may still be on their way; when updating, for the screen to
  // stay the same for a moment.
  void Take(PtySession& s, const std::string& name, const std::vector<std::string>& ready) {
    for (const std::string& text : ready)
      ASSERT_TRUE(s.WaitForText(text)) << name << ": " << text << "\n" << s.Dump();
    auto want = readme_.find(name);
    if (!Updating() && want != readme_.end() && !want->second.empty()) {
      s.WaitUntil([&] { return Capture(s) == want->second; });
    } else {
      std::string before;
      do {
        before = Capture(s);
        s.Pump(0.3);
      } while (Capture(s) != before);
    }
    taken_[name] = Capture(s);
    order_.push_back(name);
  }

  std::map<std::string, std::string> readme_;
  std::map<std::string, std::string> taken_;
  std::vector<std::string> order_;
};

TEST_F(ReadmeCaptures, TheReadmeShowsTheScreensAsTheProgramsDrawThem) {
  const std::string path = e2e::SourcePath("README.md");
  const std::string readme = ReadAll(path);
  ASSERT_FALSE(readme.empty()) << "cannot read " << path;
  readme_ = ParseCaptures(readme);

  PtySession& s = StartAtMenu();

  // The File menu and the file search dialog at a fresh start, before any
  // area file exists in the start folder.
  s.Send("f");
  Take(s, "file-menu", {"1 FICHIERS.LST", "Quitter"});
  s.Send("o");
  Take(s, "file-dialog", {"Recherche du fichier à charger", "VX_DAT  .CFG", "A N N U L E R"});
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForRowText(1, "Fichier   Répertoire")) << s.Dump();

  // The demo listing from the File menu: the viewer on its first area.
  s.Send("f");
  ASSERT_TRUE(s.WaitForText("1 FICHIERS.LST")) << s.Dump();
  s.Send("1");
  Take(s, "viewer",
       {"Retour Menu Principal", "CATDISK3.ZIP : 61234 octets", "trié par nom", "CALEND95.ZIP"});
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForRowText(1, "Fichier   Répertoire")) << s.Dump();

  s.Send("r");
  ASSERT_TRUE(s.WaitForText("Afficher")) << s.Dump();
  s.Send("c");
  Take(s, "chooser", {"Zone 1 : Utilitaires DOS", "Zone 11 : Windows 3.1", "Annuler"});
  // Cancelling shows the area there was, in the viewer.
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForText("Listing BBS: FICHIERS.LST")) << s.Dump();
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText().find("Listing BBS") == std::string::npos; }))
      << s.Dump();

  // The main menu with a listing open, its Outils menu pulled down.
  s.Send("o");
  Take(s, "menu", {"F Tri par taille de fichier", "A Tri par ordre alphabétique"});
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText().find("Tri par") == std::string::npos; }))
      << s.Dump();

  // The companion: its help, then the configuration dialog.
  s.Send("?");
  ASSERT_TRUE(s.WaitForRowText(5, "Aide")) << s.Dump();
  s.MouseClick(5, 40);
  Take(s, "help", {"V O R L I X   -   A I D E", "LE MENU FICHIER", "Retour Menu"});
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForRowText(1, "Fichier   Répertoire")) << s.Dump();
  s.Send("c");
  Take(s, "configuration", {"CONFIGURATION", "[ ]14400", "115.2"});
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitUntil([&] {
    return s.ScreenText().find("CONFIGURATION") == std::string::npos;
  })) << s.Dump();

  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();

  if (Updating()) {
    std::string missing;
    for (const std::string& name : order_)
      if (!readme_.count(name)) missing += " " + name;
    ASSERT_EQ(missing, "") << "README.md has no block for:" << missing << " (add \"" << kOpen
                           << "NAME -->\" and \"" << kClose << "\" lines where each goes)";
    std::string updated = Rewrite(readme, taken_);
    if (updated != readme) {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << updated;
      ASSERT_TRUE(out.good()) << "cannot write " << path;
    }
    return;
  }
  for (const std::string& name : order_) {
    auto want = readme_.find(name);
    if (want == readme_.end()) {
      ADD_FAILURE() << "README.md has no capture block \"" << name
                    << "\"; run scripts/readme-captures after adding its marker lines";
      continue;
    }
    // Only the rows that differ: the whole screens would bury them.
    EXPECT_TRUE(want->second == taken_[name])
        << "README.md's capture \"" << name << "\" differs from the screen:\n"
        << RowDiff(want->second, taken_[name])
        << "If the screen is right, run scripts/readme-captures to rewrite the README's copies.";
  }
  for (const auto& [name, body] : readme_)
    if (!taken_.count(name))
      ADD_FAILURE() << "README.md's capture \"" << name << "\" is never taken";
}

}  // namespace
