// vorlix under faults and hostile input, in a real terminal: names and
// listings full of control bytes, listings too big for 16 bits, a start
// folder it cannot write to, a listing that is a folder, and every way the
// terminal can go away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "e2e/vorlix_fixture.h"

namespace fs = std::filesystem;
using e2e::PtySession;

namespace {

// Door mode on `listing`, with "Zone" as the area marker.
std::string DoorConfig(const std::string& listing) {
  return "[CRITERE_REPERTOIRE]\r\nZone\r\n[DEBUT_LIGNE]\r\n1\r\n[FIN_LIGNE]\r\n53\r\n"
         "[DOOR_BBS]\r\n1\r\n[FICHIER_DOOR]\r\n" +
         listing + "\r\n[END]\r\n";
}

// The first byte of `raw` that is a C0 control (or DEL) outside one of the
// CSI sequences the terminal back end writes, or npos. An ESC counts only
// when it starts "ESC [ parameters intermediates final".
size_t StrayControl(const std::string& raw) {
  for (size_t i = 0; i < raw.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c == 0x1b) {
      size_t j = i + 1;
      if (j >= raw.size() || raw[j] != '[') return i;
      ++j;
      while (j < raw.size() && raw[j] >= 0x30 && raw[j] <= 0x3f) ++j;
      while (j < raw.size() && raw[j] >= 0x20 && raw[j] <= 0x2f) ++j;
      if (j >= raw.size() || raw[j] < 0x40 || raw[j] > 0x7e) return i;
      i = j;
    } else if (c < 0x20 || c == 0x7f) {
      return i;
    }
  }
  return std::string::npos;
}

}  // namespace

class FaultsE2E : public VorlixE2E {
 protected:
  // A listing whose header, entry and description lines carry every kind
  // of control byte and escape sequence a terminal would act on.
  void WriteNastyListing() {
    std::string nasty = std::string("\x00\x07\x08\x0b\x0c\x0e\x7f", 7) +
                        "\x1b]0;pris\x07\x1b[2J\x1b"
                        "c\x1b[?1049l\x1b[?25h\x1bP+q\x1b\\\x9b"
                        "31m";
    WriteFile("NASTY.LST",
              "Zone 1 \x1b]2;titre\x07 \x1b[5m\r\n"
              "\x1b[31mX.Z       1234 " +
                  nasty + "\r\n  suite " + nasty + "\r\n");
  }
  // vorlix in door mode on `listing`, waiting for the viewer's status panel.
  PtySession& StartDoor(const std::string& listing) {
    WriteFile("vorlix.cfg", DoorConfig(listing));
    PtySession& s = Launch(Options());
    EXPECT_TRUE(s.Started()) << s.Error();
    EXPECT_TRUE(s.WaitForRowText(3, "Listing BBS: " + listing)) << s.Dump();
    return s;
  }
};

// ---------------------------------------------------------------------------
// Control bytes in names reach the user's terminal as visible escapes

TEST_F(FaultsE2E, RefusalShowsTheControlBytesOfTheStartFolderAsEscapes) {
  std::string folder = dir_ + "/a\nb\x1b[31mc";
  fs::create_directory(folder);
  fs::copy_file(dir_ + "/vx_dat.cfg", folder + "/vx_dat.cfg");  // vorlix.cfg is missing
  e2e::PtyOptions o = Options();
  o.cwd = folder;
  PtySession& s = Launch(o);
  ASSERT_TRUE(s.Started()) << s.Error();
  EXPECT_EQ(s.WaitExit(), 1) << s.Dump();
  EXPECT_TRUE(s.WaitForText("vorlix.cfg (la configuration du site) est absent", 1.0)) << s.Dump();
  EXPECT_NE(s.Raw().find("/a\\nb\\x1b[31mc"), std::string::npos) << s.Raw();
  EXPECT_EQ(s.Raw().find("a\nb"), std::string::npos) << "the name broke the line";
  EXPECT_EQ(s.Raw().find("\x1b[31m"), std::string::npos) << "the name's ESC reached the terminal";
  ExpectRestored(s);
}

// The DOS layer's own refusal, a start folder on no drive, names the folder
// as well, its control bytes as escapes too.
TEST_F(FaultsE2E, RefusalOfAFolderOnNoDriveShowsItsControlBytesAsEscapes) {
  std::string folder = dir_ + "/a\nb\x1b[31mc";
  fs::create_directory(folder);
  fs::create_directory(dir_ + "/AILLEURS");
  e2e::PtyOptions o = Options();
  o.cwd = folder;
  o.env = {"VORLIX_DRIVES=C=" + dir_ + "/AILLEURS"};
  PtySession& s = Launch(o);
  ASSERT_TRUE(s.Started()) << s.Error();
  EXPECT_EQ(s.WaitExit(), 1) << s.Dump();
  EXPECT_TRUE(s.WaitForText("Dossier de départ : ", 1.0)) << s.Dump();
  EXPECT_NE(s.Raw().find("/a\\nb\\x1b[31mc"), std::string::npos) << s.Raw();
  EXPECT_EQ(s.Raw().find("a\nb"), std::string::npos) << "the name broke the line";
  EXPECT_EQ(s.Raw().find("\x1b[31m"), std::string::npos) << "the name's ESC reached the terminal";
}

// The door listing's name holds an ESC sequence and a bell; it is missing,
// so the second failure ends vorlix with the platform's report, which names
// the file: in the sysop's log, since the door's standard error is the
// caller's screen.
TEST_F(FaultsE2E, ErrorReportShowsTheControlBytesOfTheFileNameAsEscapes) {
  WriteFile("vorlix.cfg", DoorConfig("X\x1b]0;pris\x07Y.LST"));
  PtySession& s = Launch(Options());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRowText(15, "< O k >")) << s.Dump();
  s.Send(e2e::kEnter);
  EXPECT_EQ(s.WaitExit(), kExitRunError) << s.Dump();
  ExpectRestored(s);
  std::string log = ReadFile("VORLIX.LOG");
  EXPECT_NE(log.find("erreur : File not found (X\\x1b]0;pris\\x07Y.LST)\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("fin : erreur d'exécution, statut 7\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("\x1b]0;"), std::string::npos) << "the name's ESC reached the log";
  EXPECT_EQ(s.Raw().find("\x1b]0;"), std::string::npos) << "the name's ESC reached the terminal";
  EXPECT_EQ(s.Raw().find("File not found"), std::string::npos) << "nothing on the caller's screen";
}

// ---------------------------------------------------------------------------
// Listings

TEST_F(FaultsE2E, ControlBytesOfAListingReachTheScreenAsGlyphsOnly) {
  WriteNastyListing();
  PtySession& s = StartDoor("NASTY.LST");
  ASSERT_TRUE(s.WaitForRowText(5, "Fichier    : ←[31mX.Z : 1234 octets")) << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(4, "Répertoire : Zone 1 ←]2;titre• ←[5m")) << s.Dump();
  // The detail box: the bell, the ESCs and DEL as their PC glyphs.
  EXPECT_TRUE(s.WaitForText("←[31mX.Z       1234  •◘♂♀♫⌂←]0;pris•←[2J←c←[?1049l")) << s.Dump();
  EXPECT_TRUE(s.WaitForText("suite  •◘♂♀♫⌂←]0;pris•")) << s.Dump();
  EXPECT_EQ(StrayControl(s.Raw()), std::string::npos)
      << "a control byte reached the terminal at " << StrayControl(s.Raw()) << "\n"
      << s.Raw();
  EXPECT_EQ(s.Bells(), 0);
  EXPECT_TRUE(s.AltScreen());
  EXPECT_FALSE(s.CursorVisible());
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForRowText(1, "Quitter")) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
}

// A cp437 terminal gets raw cp437 bytes, with printable stand-ins for the
// bytes it would take as controls.
TEST_F(FaultsE2E, ControlBytesOfAListingNeverReachACp437Terminal) {
  WriteNastyListing();
  WriteFile("vorlix.cfg", DoorConfig("NASTY.LST"));
  e2e::PtyOptions o = Options();
  o.env.push_back("VORLIX_CHARSET=cp437");
  o.utf8 = false;
  PtySession& s = Launch(o);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitUntil([&] { return s.Raw().find("2400 CPS") != std::string::npos; }))
      << s.Dump();
  ASSERT_TRUE(s.WaitUntil([&] { return s.Raw().find("suite ") != std::string::npos; })) << s.Dump();
  EXPECT_EQ(StrayControl(s.Raw()), std::string::npos)
      << "a control byte reached the terminal at " << StrayControl(s.Raw());
  EXPECT_EQ(s.Bells(), 0);
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitUntil([&] { return s.Raw().find("Quitter") != std::string::npos; }));
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
}

// More areas than a 16-bit count holds: door mode opens the first one.
TEST_F(FaultsE2E, DoorListingOfMoreThan32767AreasOpens) {
  std::string listing;
  for (int i = 1; i <= 40000; ++i) {
    std::string name = "F" + std::to_string(i) + ".ZIP";
    listing += "Zone " + std::to_string(i) + "\r\n" + name + std::string(12 - name.size(), ' ') +
               "    4800\r\n";
  }
  WriteFile("GRAND.LST", listing);
  PtySession& s = StartDoor("GRAND.LST");
  EXPECT_TRUE(s.WaitForRowText(4, "Répertoire : Zone 1 ")) << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(5, "Fichier    : F1.ZIP : 4800 octets")) << s.Dump();
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForRowText(1, "Quitter")) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
}

// A folder given as the door listing: the error box, then, failing again
// at the restart point, the platform's report. Nothing hangs.
TEST_F(FaultsE2E, DoorListingNamingAFolderStopsAfterTheErrorBox) {
  fs::create_directory(dir_ + "/LISTES");
  WriteFile("vorlix.cfg", DoorConfig("LISTES"));
  PtySession& s = Launch(Options());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForRowText(12, "E R R E U R")) << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(15, "< O k >")) << s.Dump();
  s.Send(e2e::kEnter);
  EXPECT_EQ(s.WaitExit(), kExitRunError) << s.Dump();
  ExpectRestored(s);
  EXPECT_NE(ReadFile("VORLIX.LOG").find("erreur : File not found (LISTES)\n"), std::string::npos)
      << ReadFile("VORLIX.LOG");
}

// A remembered listing that is a folder: the error box, then the menu.
TEST_F(FaultsE2E, FileMenuSlotNamingAFolderShowsTheErrorBoxThenTheMenu) {
  std::string settings = ReadFile("vx_dat.cfg");
  size_t at = settings.find("FICHIERS.LST\r\n");
  ASSERT_NE(at, std::string::npos);
  WriteFile("vx_dat.cfg", settings.replace(at, 12, "ANCIENS"));
  PtySession& s = StartAtMenu();
  s.MouseClick(1, 5);  // "Fichier"
  ASSERT_TRUE(s.WaitForRowText(6, "│1 ANCIENS")) << s.Dump();
  s.MouseClick(6, 10);
  ASSERT_TRUE(s.WaitForRowText(12, "E R R E U R")) << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(15, "< O k >")) << s.Dump();
  s.Send(e2e::kEnter);
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(12).find("E R R E U R") == std::string::npos; }))
      << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(1, "Fichier   Répertoire   Outils")) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
}

// The file search dialog walks into folders whose names hold shell
// metacharacters, a newline and an ESC sequence, and round a symbolic link
// to their own folder: nothing runs, the screen shows only glyphs, and a
// dangling link opened as a listing is the error box.
TEST_F(FaultsE2E, FileDialogWalksFoldersWithHostileNames) {
  for (const char* name :
       {"0;touch PWNED", "0$(touch PWNED)", "0`touch PWNED`", "0a\nb", "0e\x1b[2Jf"})
    fs::create_directory(dir_ + "/" + name);
  fs::create_directory_symlink(".", dir_ + "/0BOUCLE");
  fs::create_symlink("nowhere", dir_ + "/0PERDU");
  PtySession& s = StartAtMenu();
  s.Send("f");
  ASSERT_TRUE(s.WaitForRowText(4, "Ouvrir un fichier...")) << s.Dump();
  s.Send("o");
  ASSERT_TRUE(s.WaitForRowText(14, "C:\\..")) << s.Dump();

  // The text of a list row, after the box's left border.
  auto item_at = [&](int row) {
    std::string r = s.Row(row);
    size_t at = r.find("│");
    return at == std::string::npos ? std::string() : r.substr(at + 3, 19);
  };
  // The list row showing `text`, or 0.
  auto row_with = [&](const std::string& text) {
    for (int r = 7; r <= 17; ++r)
      if (s.Row(r).substr(0, 40).find(text) != std::string::npos) return r;
    return 0;
  };
  // Selects the list row by the keyboard (".." is selected on entry),
  // then OK: into the folder, or open the file. (Clicks in quick
  // succession would make double clicks.)
  auto choose = [&](int row) {
    std::string item = item_at(row);
    item.resize(item.find(' '));
    for (int r = 6; r < row; ++r) s.Send(e2e::kDown);
    EXPECT_TRUE(s.WaitUntil([&] { return s.Row(14).find(item) != std::string::npos; })) << s.Dump();
    s.Send(e2e::kEnter);
  };
  std::vector<std::string> folders;
  for (int r = 7; r <= 17; ++r) {
    std::string cell = item_at(r);
    if (cell[0] == '0' && cell.find("<DIR>") != std::string::npos)
      folders.push_back(cell.substr(0, cell.find(' ')));
  }
  ASSERT_EQ(folders.size(), 6u) << s.Dump();
  for (const std::string& f : folders) {
    // The file field names the folder the dialog is in, ".." selected;
    // the link leads back to the same folder, one level deeper each time.
    int depth = f == "0BOUCLE" ? 3 : 1;
    std::string path = "C:";
    for (int d = 0; d < depth; ++d) {
      int row = row_with(f);
      ASSERT_GT(row, 0) << f << s.Dump();
      choose(row);
      path += "\\" + f;
      ASSERT_TRUE(s.WaitForRowText(14, "││" + path + "\\.. ")) << f << s.Dump();
    }
    for (int d = 0; d < depth; ++d) {
      s.Send(e2e::kEnter);  // OK on ".."
      path.resize(path.rfind('\\'));
      ASSERT_TRUE(s.WaitForRowText(14, "││" + path + "\\.. ")) << f << s.Dump();
    }
  }
  EXPECT_EQ(StrayControl(s.Raw()), std::string::npos)
      << "a control byte reached the terminal at " << StrayControl(s.Raw());
  for (const auto& e : fs::recursive_directory_iterator(dir_))
    EXPECT_NE(e.path().filename(), "PWNED") << "a name ran a command: " << e.path();

  int lost = row_with("0PERDU");
  ASSERT_GT(lost, 0) << s.Dump();
  choose(lost);
  ASSERT_TRUE(s.WaitForRowText(12, "E R R E U R")) << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(15, "< O k >")) << s.Dump();
  s.Send(e2e::kEnter);
  ASSERT_TRUE(s.WaitForRowText(1, "Fichier   Répertoire   Outils")) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  ExpectRestored(s);
}

// ---------------------------------------------------------------------------
// A disk that fills up

// The scratch folder on a small disk of its own: a tmpfs mounted over it,
// holding what the folder held. Filled to the last block or the last inode
// once vorlix runs. Mounting needs the right to (root, as CI runs).
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& dir) : dir_(dir) {
    const std::string held = dir + ".held";
    fs::rename(dir, held);
    fs::create_directory(dir);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=2m,nr_inodes=64") != 0) {
      why_ = std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
      fs::remove(dir);
      fs::rename(held, dir);
      return;
    }
    mounted_ = true;
    fs::copy(held, dir, fs::copy_options::recursive);
    fs::remove_all(held);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  // Writes one file until no block is left.
  void FillBlocks() {
    int fd = ::open((dir_ + "/PLEIN").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
  }
  // Makes empty files until no inode is left.
  void FillInodes() {
    for (int i = 0; i < 1000; ++i) {
      int fd = ::open((dir_ + "/I" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0644);
      if (fd < 0) {
        EXPECT_EQ(errno, ENOSPC);
        return;
      }
      ::close(fd);
    }
    ADD_FAILURE() << "the inodes never ran out";
  }
  void MakeRoom() { fs::remove(dir_ + "/PLEIN"); }

 private:
  std::string dir_;
  std::string why_;
  bool mounted_ = false;
};

// How many whole tag lines of `name` the tag list holds.
size_t TagLines(const std::string& tags, const std::string& name) {
  size_t n = 0;
  for (size_t at = 0; (at = tags.find("  " + name + " ", at)) != std::string::npos; ++at) {
    size_t end = tags.find("\r\n", at);
    if (end != std::string::npos && tags.compare(end - 3, 3, "CPS") == 0) ++n;
  }
  return n;
}

// The disk fills while the caller tags: the tag that finds no room shows
// the error box, the tag list keeps what it had, whole, and the caller goes
// on browsing and tagging once there is room again.
TEST_F(FaultsE2E, AFullDiskWhileTaggingIsAMessageAndBrowsingGoesOn) {
  SmallDisk disk(dir_);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  PtySession& s = StartInViewer();
  disk.FillBlocks();
  // Each tag appends a line to the block the file ends in; the first that
  // needs another block fails.
  std::string kept;
  bool refused = false;
  for (int i = 0; i < 200 && !refused; ++i) {
    kept = ReadFile("tagList");
    size_t lines = TagLines(kept, "CATDISK3.ZIP");
    s.Send("m");
    ASSERT_TRUE(s.WaitUntil([&] {
      refused = s.Row(12).find("E R R E U R") != std::string::npos;
      return refused || TagLines(ReadFile("tagList"), "CATDISK3.ZIP") > lines;
    })) << s.Dump();
  }
  ASSERT_TRUE(refused) << "the disk never filled";
  ASSERT_TRUE(s.WaitForRowText(15, "< O k >")) << s.Dump();
  EXPECT_EQ(ReadFile("tagList"), kept) << "the tag list keeps what it had, whole";
  s.Send(e2e::kEnter);
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(12).find("E R R E U R") == std::string::npos; }))
      << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(5, "Fichier    : CATDISK3.ZIP")) << "still browsing: " << s.Dump();
  s.Send(e2e::kDown);
  ASSERT_TRUE(s.WaitForRowText(5, "Fichier    : ANNUDOS.ZIP")) << s.Dump();
  disk.MakeRoom();
  s.Send("m");
  ASSERT_TRUE(s.WaitUntil([&] { return TagLines(ReadFile("tagList"), "ANNUDOS.ZIP") == 1; }))
      << s.Dump();
  EXPECT_EQ(ReadFile("tagList").compare(0, kept.size(), kept), 0);
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForRowText(1, "Quitter")) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  EXPECT_FALSE(Exists("tmp"));
}

// No inode is left when a listing chosen in the file dialog is to be
// remembered: the last row says why vx_dat.cfg was not saved, and the
// listing opens all the same; vx_dat.cfg is as it was, no temporary left.
TEST_F(FaultsE2E, AFullDiskWhileSavingTheSlotIsSaidAndTheListingOpens) {
  WriteFile("AUTRE.LST", "Zone 1 : Autre\r\nAUTRE.ZIP       777 Un autre fichier\r\n");
  WriteFile("tmp", "");  // the area file needs no inode of its own then
  SmallDisk disk(dir_);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  const std::string settings = ReadFile("vx_dat.cfg");
  PtySession& s = StartAtMenu();
  disk.FillInodes();
  s.Send("f");
  ASSERT_TRUE(s.WaitForRowText(4, "Ouvrir un fichier...")) << s.Dump();
  s.MouseClick(4, 10);
  ASSERT_TRUE(s.WaitForRowText(6, "Recherche du fichier à charger")) << s.Dump();
  int row = 0;
  ASSERT_TRUE(s.WaitUntil([&] {
    for (int r = 6; r < s.Rows() && row == 0; ++r)
      if (s.Row(r).substr(0, 40).find("AUTRE   .LST") != std::string::npos) row = r;
    return row != 0;
  })) << s.Dump();
  s.MouseClick(row, 12);
  ASSERT_TRUE(s.WaitForRowText(14, "C:\\AUTRE.LST")) << s.Dump();
  s.MouseClick(18, 38);  // "< O K >"
  ASSERT_TRUE(s.WaitForRowText(s.Rows(),
                               "Listing non retenu : vx_dat.cfg n'a pas pu être enregistré, "
                               "le disque est plein"))
      << s.Dump();
  s.Send(" ");
  ASSERT_TRUE(s.WaitForRowText(5, "AUTRE.ZIP")) << "the listing opens: " << s.Dump();
  EXPECT_EQ(ReadFile("vx_dat.cfg"), settings);
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".vx_dat"), std::string::npos) << e.path();
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForRowText(1, "Fichier   Répertoire")) << s.Dump();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
}

// ---------------------------------------------------------------------------
// A start folder vorlix cannot write to

namespace {

struct ReadOnlyCase {
  const char* name;
  bool door;
  bool folder_writable;    // else the start folder is read-only
  bool tag_list_writable;  // a writable tagList already in the folder
  bool tag_list_not_ours;  // a tagList the user may not write (root's after a sudo)
  const char* said;        // what vorlix says, naming the file
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) {
  *os << c.name;
}

}  // namespace

class ReadOnlyStart : public FaultsE2E, public ::testing::WithParamInterface<ReadOnlyCase> {};

// The tag list file (or the area file) cannot be written: vorlix says so in
// one line naming the file and the reason before it touches the terminal.
TEST_P(ReadOnlyStart, SaysWhichFileAndWhyBeforeTheScreen) {
  const ReadOnlyCase& c = GetParam();
  if (c.door) UseDoorMode();
  fs::remove(dir_ + "/tagList");
  if (c.tag_list_writable || c.tag_list_not_ours) {
    WriteFile("tagList", "");
    fs::permissions(dir_ + "/tagList", fs::perms::all);
  }
  bool root = ::geteuid() == 0;
  // Without root to own it, a file the user may not write is a read-only one.
  if (c.tag_list_not_ours) {
    fs::perms p = root ? fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read
                       : fs::perms::owner_read;
    fs::permissions(dir_ + "/tagList", p);
  }
  e2e::PtyOptions o = Options();
  if (root) {
    // Root writes into any folder: run vorlix as nobody, from a copy it can
    // read wherever the build lies.
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to drop root";
    fs::create_directory(dir_ + "/BIN");
    fs::copy_file(o.program, dir_ + "/BIN/vorlix");
    o.args = {"--reuid=65534", "--regid=65534", "--clear-groups", "--", dir_ + "/BIN/vorlix"};
    o.program = "/usr/bin/setpriv";
    if (c.folder_writable) {
      ASSERT_EQ(::chown(dir_.c_str(), 65534, 65534), 0);
    }
  }
  if (!c.folder_writable)
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  // Writable again however the test ends, so the scratch folder goes.
  struct Writable {
    std::string dir;
    ~Writable() { fs::permissions(dir, fs::perms::owner_all); }
  } writable{dir_};
  PtySession& s = Launch(o);
  ASSERT_TRUE(s.Started()) << s.Error();
  EXPECT_EQ(s.WaitExit(), kExitCannotStart) << s.Dump();
  EXPECT_EQ(s.AltScreenSwitches(), 0) << "the screen was never set up";
  ExpectRestored(s);
  const std::string said =
      "vorlix : " + std::string(c.said) + " ne peut pas être écrit dans " + dir_;
  EXPECT_NE(s.Raw().find(said), std::string::npos) << s.Raw();
  if (c.tag_list_not_ours) {
    const char* why = root ? "il appartient à root (après un lancement par sudo ?) et vous n'avez "
                             "pas le droit de l'écrire ; rendez-le à votre compte"
                           : "ses droits ne permettent pas de l'écrire";
    EXPECT_NE(s.Raw().find(why), std::string::npos) << s.Raw();
  }
  if (!c.folder_writable && !c.tag_list_writable) {
    EXPECT_NE(s.Raw().find("le dossier n'accepte pas de nouveau fichier"), std::string::npos)
        << s.Raw();
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, ReadOnlyStart,
                         ::testing::Values(ReadOnlyCase{"NoTagList", false, false, false, false,
                                                        "tagList (la liste des fichiers marqués)"},
                                           ReadOnlyCase{"DoorNoAreaFile", true, false, true, false,
                                                        "tmp (le répertoire affiché)"},
                                           ReadOnlyCase{"TagListNotOurs", false, true, false, true,
                                                        "tagList (la liste des fichiers marqués)"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A FIFO planted where a node's area file or tag list goes: the door would
// wait in its open for a reader that never comes, deaf to the caller and
// past the idle limit. It is refused at start and left in place.
TEST_F(FaultsE2E, APlantedFifoIsRefusedAtStartNotWaitedOn) {
  for (const char* name : {"TMP.003", "TAGLIST.003"}) {
    SCOPED_TRACE(name);
    UseDoorMode();
    const std::string fifo = dir_ + "/" + name;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    e2e::PtyOptions o = Options();
    o.args = {"--node", "3"};
    PtySession& s = Launch(o);
    ASSERT_TRUE(s.Started()) << s.Error();
    EXPECT_EQ(s.WaitExit(), kExitCannotStart) << s.Dump();
    EXPECT_NE(ReadFile("VORLIX.LOG").find(std::string("refus : ") + name), std::string::npos)
        << ReadFile("VORLIX.LOG");
    EXPECT_NE(ReadFile("VORLIX.LOG").find("pas un fichier ordinaire"), std::string::npos)
        << ReadFile("VORLIX.LOG");
    struct stat st {};
    EXPECT_TRUE(::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << "the FIFO stays";
    ::unlink(fifo.c_str());
    ::unlink((dir_ + "/VORLIX.LOG").c_str());
  }
}

// ---------------------------------------------------------------------------
// A working file planted as a symbolic link

namespace {

struct LinkCase {
  const char* name;
  const char* link;  // the working file planted as a link
  bool node;         // run on node 3, whose files carry its number
  const char* said;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
  *os << c.name;
}

}  // namespace

class PlantedLink : public FaultsE2E, public ::testing::WithParamInterface<LinkCase> {};

// A link where the tag list or the area file goes, pointing at a file the
// user may write: vorlix refuses in one line and touches neither the link
// nor what it points at. As root the run drops to nobody, owner of the file
// pointed at, as the door's user would be.
TEST_P(PlantedLink, IsRefusedAtStartAndNothingIsWritten) {
  const LinkCase& c = GetParam();
  UseDoorMode();
  fs::create_directory(dir_ + "/AUTRE");
  const std::string victim = dir_ + "/AUTRE/precieux";
  WriteFile("AUTRE/precieux", "à garder\r\n");
  fs::create_symlink(victim, dir_ + "/" + c.link);
  e2e::PtyOptions o = Options();
  if (c.node) o.args = {"--node", "3"};
  if (::geteuid() == 0) {
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to drop root";
    fs::create_directory(dir_ + "/BIN");
    fs::copy_file(o.program, dir_ + "/BIN/vorlix");
    std::vector<std::string> args = {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                     dir_ + "/BIN/vorlix"};
    args.insert(args.end(), o.args.begin(), o.args.end());
    o.args = args;
    o.program = "/usr/bin/setpriv";
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0) << e.path();
    ASSERT_EQ(::chown(dir_.c_str(), 65534, 65534), 0);
  }
  PtySession& s = Launch(o);
  ASSERT_TRUE(s.Started()) << s.Error();
  EXPECT_EQ(s.WaitExit(), kExitCannotStart) << s.Dump();
  EXPECT_EQ(s.AltScreenSwitches(), 0) << "the screen was never set up";
  // A door's refusal: in the sysop's log, not on the caller's screen.
  const std::string said =
      "refus : " + std::string(c.said) + " dans " + dir_ + " est un lien symbolique, statut 1\n";
  EXPECT_NE(ReadFile("VORLIX.LOG").find(said), std::string::npos) << ReadFile("VORLIX.LOG");
  EXPECT_EQ(s.Raw().find("lien symbolique"), std::string::npos) << s.Raw();
  EXPECT_EQ(ReadFile("AUTRE/precieux"), "à garder\r\n");
  EXPECT_TRUE(fs::is_symlink(dir_ + "/" + c.link)) << "the link stays";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PlantedLink,
    ::testing::Values(
        LinkCase{"TagList", "tagList", false, "tagList (la liste des fichiers marqués)"},
        LinkCase{"AreaFile", "tmp", false, "tmp (le répertoire affiché)"},
        LinkCase{"NodeTagList", "TAGLIST.003", true, "TAGLIST.003 (la liste des fichiers marqués)"},
        LinkCase{"NodeAreaFile", "TMP.003", true, "TMP.003 (le répertoire affiché)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The terminal goes away

namespace {

struct Ending {
  const char* name;
  std::function<void(PtySession&)> act;
  bool terminal_left;  // the pty master is still open to look at
};

const Ending kEndings[] = {
    {"Sighup", [](PtySession& s) { s.Signal(SIGHUP); }, true},
    {"Sigterm", [](PtySession& s) { s.Signal(SIGTERM); }, true},
    {"CtrlC", [](PtySession& s) { s.Send(e2e::kCtrlC); }, true},
    {"ClosedTerminal", [](PtySession& s) { s.Hangup(); }, false},
};

// A screen of vorlix and the way there from the start, with a listing
// loaded (so the area file exists).
struct Place {
  const char* name;
  bool door;
  std::function<void(PtySession&)> reach;
};

void OpenSlotOne(PtySession& s) {
  s.Send("f");
  ASSERT_TRUE(s.WaitForRowText(6, "│1 FICHIERS.LST")) << s.Dump();
  s.MouseClick(6, 10);
  ASSERT_TRUE(s.WaitForRowText(5, "Fichier    : CATDISK3.ZIP")) << s.Dump();
  s.Send(e2e::kEscape);
  ASSERT_TRUE(s.WaitForRowText(1, "Fichier   Répertoire   Outils")) << s.Dump();
}

// From the menu after OpenSlotOne: a key, then what the screen shows.
std::function<void(PtySession&)> Then(const char* key, int row, const char* text) {
  return [=](PtySession& s) {
    OpenSlotOne(s);
    s.Send(key);
    ASSERT_TRUE(s.WaitForRowText(row, text)) << s.Dump();
  };
}

void OpenFileDialog(PtySession& s) {
  Then("f", 4, "│ Ouvrir un fichier...")(s);
  s.Send("o");
  ASSERT_TRUE(s.WaitForRowText(6, "Recherche du fichier à charger")) << s.Dump();
  ASSERT_TRUE(s.WaitForRowText(14, "C:\\..")) << s.Dump();
}

const Place kPlaces[] = {
    {"DoorViewer", true, [](PtySession&) {}},
    {"DoorMenu", true,
     [](PtySession& s) {
       s.Send(e2e::kEscape);
       ASSERT_TRUE(s.WaitForRowText(1, "Quitter   Répertoire   Outils")) << s.Dump();
     }},
    {"Menu", false, OpenSlotOne},
    {"FileMenu", false, Then("f", 4, "│ Ouvrir un fichier...")},
    {"AreaMenu", false, Then("r", 5, "│ Choisir    │")},
    {"AreaChooser", false,
     [](PtySession& s) {
       Then("r", 5, "│ Choisir    │")(s);
       s.MouseClick(5, 17);
       ASSERT_TRUE(s.WaitForRowText(21, "<   Annuler   >")) << s.Dump();
     }},
    {"ToolsMenu", false, Then("o", 7, "│ A Tri par ordre alphabétique │")},
    {"FileDialog", false, OpenFileDialog},
    {"LineEditor", false,
     [](PtySession& s) {
       OpenFileDialog(s);
       s.MouseClick(11, 45);  // the mask field
       // The editor's blinking underscore, then a key it takes.
       ASSERT_TRUE(s.WaitForRowText(11, "Masque : _")) << s.Dump();
       s.Send("Z");
       ASSERT_TRUE(s.WaitForRowText(11, "Z")) << s.Dump();
     }},
};

// The companion's screens, while vorlix waits for it.
const Place kCompanionPlaces[] = {
    {"CompanionHelpMenu", false, Then("?", 5, "│  Aide             │")},
    {"CompanionHelp", false,
     [](PtySession& s) {
       Then("?", 5, "│  Aide             │")(s);
       s.Send("a");
       ASSERT_TRUE(s.WaitForRowText(3, "V O R L I X   -   A I D E")) << s.Dump();
     }},
    {"CompanionConfiguration", false, Then("c", 4, "CONFIGURATION          < O K >")},
};

struct EndingCase {
  Ending ending;
  Place place;
};

void PrintTo(const EndingCase& c, std::ostream* os) {
  *os << c.ending.name << "In" << c.place.name;
}

std::vector<EndingCase> EndingCases() {
  std::vector<EndingCase> cases;
  for (const Place& p : kPlaces)
    for (const Ending& e : kEndings) cases.push_back({e, p});
  // Ctrl-C and a hang-up reach the companion as well: the terminal's whole
  // group. The companion ends, then vorlix by its quit path.
  for (const Place& p : kCompanionPlaces)
    for (int e : {2, 3}) cases.push_back({kEndings[e], p});
  return cases;
}

// SIGHUP or SIGTERM sent to vorlix alone (a BBS ending its door by process
// id) while the companion runs: vorlix passes it on to the companion, which
// ends cleanly, and then quits itself.
std::vector<EndingCase> SignalInCompanionCases() {
  std::vector<EndingCase> cases;
  for (const Place& p : kCompanionPlaces)
    for (int e : {0, 1}) cases.push_back({kEndings[e], p});
  return cases;
}

}  // namespace

class TerminalGoesAway : public FaultsE2E, public ::testing::WithParamInterface<EndingCase> {};

// On every screen: vorlix ends within a second, the area file erased, the
// tag list kept, the terminal as it found it, and nothing it started is
// left running.
TEST_P(TerminalGoesAway, EndsWithinASecondErasingTheAreaFile) {
  const EndingCase& c = GetParam();
  if (c.place.door) UseDoorMode();
  PtySession& s = Launch(Options());
  ASSERT_TRUE(s.Started()) << s.Error();
  if (c.place.door) {
    ASSERT_TRUE(s.WaitForRowText(5, "Fichier    : CATDISK3.ZIP")) << s.Dump();
  } else {
    ASSERT_TRUE(s.WaitForRowText(1, "Fichier   Répertoire   Outils")) << s.Dump();
  }
  c.place.reach(s);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(Exists("tmp"));
  c.ending.act(s);
  int status = s.WaitExit(1.0);
  EXPECT_NE(status, -1) << "still running a second later\n" << s.Dump();
  EXPECT_NE(status, 0);
  EXPECT_FALSE(Exists("tmp"));
  EXPECT_TRUE(Exists("tagList"));
  if (c.ending.terminal_left) ExpectRestored(s);
  // The companion, when it ran, went with vorlix (login_tty made vorlix
  // the leader of a process group of its own).
  bool left = false;
  for (int i = 0; i < 100 && (left = ::kill(-s.pid(), 0) == 0); ++i) s.Pump(0.01);
  EXPECT_FALSE(left) << "a process of vorlix's group still runs";
}

std::string EndingCaseName(const ::testing::TestParamInfo<EndingCase>& info) {
  return std::string(info.param.ending.name) + "In" + info.param.place.name;
}

INSTANTIATE_TEST_SUITE_P(Faults, TerminalGoesAway, ::testing::ValuesIn(EndingCases()),
                         EndingCaseName);
INSTANTIATE_TEST_SUITE_P(SignalToVorlixAlone, TerminalGoesAway,
                         ::testing::ValuesIn(SignalInCompanionCases()), EndingCaseName);
