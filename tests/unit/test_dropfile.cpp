/*
 * Checks the reading of the drop files with which a BBS hands a caller to a door, in the
 * DOOR32.SYS and DOOR.SYS forms. Builders assemble the lines, Join turns them into bytes, and
 * ParseDropFile fills a DropFile from these bytes and the file name; ReadDropFile does the same
 * from a path. The parameterised tables separate three outcomes: fully read, read with a default
 * and a note in `defaulted`, and refused with an error line. A new case is usually just a new
 * table row.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "main/dropfile.h"
#include "support/fixtures.h"

namespace {

// A DOOR32.SYS: comm type, handle, baud, BBS, user record, real name,
// alias, security, minutes left, emulation, node.
std::vector<std::string> Door32(const std::string& comm, const std::string& handle,
                                const std::string& minutes, const std::string& emulation,
                                const std::string& node) {
  return {comm,      handle, "38400", "Mystic 1.12", "17", "Jean Dupont",
          "jdupont", "20",   minutes, emulation,     node};
}

// A DOOR.SYS of 52 lines: line 4 the node, 19 the minutes left, 20 the
// graphics mode, 21 the page length.
std::vector<std::string> DoorSys(const std::string& node, const std::string& minutes,
                                 const std::string& graphics, const std::string& page) {
  std::vector<std::string> l(52, "0");
  l[0] = "COM1:";
  l[1] = "38400";
  l[2] = "8";
  l[3] = node;
  l[9] = "JEAN DUPONT";
  l[17] = "2700";
  l[18] = minutes;
  l[19] = graphics;
  l[20] = page;
  return l;
}

// The end also follows the last line, so a case without a final line end has to add its own bytes
// after it.
std::string Join(const std::vector<std::string>& lines, const std::string& end) {
  std::string s;
  for (const std::string& l : lines) s += l + end;
  return s;
}

struct DropCase {
  const char* name;
  const char* file;
  std::string bytes;
  DropFile::Kind kind;
  // A handle of -1 means there is none, which is what a DOOR.SYS gives. The order here matters,
  // since the rows are filled by position.
  int comm, handle, node, minutes;
  bool ansi;
  int page;
};

// File names match in any case, and an unknown name such as node5.drp is recognised by its
// content. Blanks around a number are dropped: " 2 " reads as 2. Zero minutes stays 0 and does not
// turn into "no limit". Bytes after Ctrl-Z are ignored. A DOOR32.SYS has no page length, so its
// page is 0. Node 999 is the highest accepted.
const DropCase kGood[] = {
    {"Door32TelnetCrLf", "DOOR32.SYS", Join(Door32("2", "7", "45", "1", "3"), "\r\n"),
     DropFile::Kind::kDoor32, 2, 7, 3, 45, true, 0},
    {"Door32LocalLf", "door32.sys", Join(Door32("0", "0", "120", "1", "1"), "\n"),
     DropFile::Kind::kDoor32, 0, 0, 1, 120, true, 0},
    {"Door32SerialAscii", "Door32.Sys", Join(Door32("1", "4", "0", "0", "12"), "\r\n"),
     DropFile::Kind::kDoor32, 1, 4, 12, 0, false, 0},
    {"Door32AvatarIsAnsi", "DOOR32.SYS", Join(Door32(" 2 ", "5", "9", "2", "999"), "\r\n"),
     DropFile::Kind::kDoor32, 2, 5, 999, 9, true, 0},
    {"Door32NoFinalLineEndAndCtrlZ", "DOOR32.SYS",
     Join(Door32("2", "6", "30", "1", "4"), "\r\n").substr(0) + "\x1a"
                                                                "garbage",
     DropFile::Kind::kDoor32, 2, 6, 4, 30, true, 0},
    {"DoorSysCrLf", "DOOR.SYS", Join(DoorSys("2", "44", "GR", "25"), "\r\n"),
     DropFile::Kind::kDoorSys, 0, -1, 2, 44, true, 25},
    {"DoorSysLfNoGraphics", "door.sys", Join(DoorSys("8", "15", "NG", "50"), "\n"),
     DropFile::Kind::kDoorSys, 0, -1, 8, 15, false, 50},
    {"DoorSysLowerCaseMode", "DOOR.SYS", Join(DoorSys("5", "60", "gr", "43"), "\r\n"),
     DropFile::Kind::kDoorSys, 0, -1, 5, 60, true, 43},
    {"OtherNameByContentDoorSys", "/bbs/temp/node5.drp",
     Join(DoorSys("5", "10", "GR", "24"), "\r\n"), DropFile::Kind::kDoorSys, 0, -1, 5, 10, true,
     24},
    {"OtherNameByContentDoor32", "/bbs/temp/node6.drp",
     Join(Door32("2", "9", "10", "1", "6"), "\r\n"), DropFile::Kind::kDoor32, 2, 9, 6, 10, true, 0},
};

// The fields every table names, as they must be read.
struct Fields {
  // Same order as in the tables, because callers fill this with a braced list; swapping two of the
  // ints would compile and compare the wrong fields.
  int comm, handle, node, minutes;
  bool ansi;
  int page;
};

DropFile ReadExpecting(const char* file, const std::string& bytes, const Fields& f) {
  DropFile d;
  std::string error;
  // An expectation and not an assertion: ASSERT_TRUE needs a function returning void, and this one
  // returns the DropFile for further checks.
  EXPECT_TRUE(ParseDropFile(file, bytes, d, error)) << error;
  EXPECT_EQ(d.comm_type, f.comm);
  EXPECT_EQ(d.handle, f.handle);
  EXPECT_EQ(d.node, f.node);
  EXPECT_EQ(d.minutes_left, f.minutes);
  EXPECT_EQ(d.ansi, f.ansi);
  EXPECT_EQ(d.page_length, f.page);
  return d;
}

class GoodDropFile : public ::testing::TestWithParam<DropCase> {};

TEST_P(GoodDropFile, EveryFieldIsRead) {
  const DropCase& c = GetParam();
  DropFile d =
      ReadExpecting(c.file, c.bytes, {c.comm, c.handle, c.node, c.minutes, c.ansi, c.page});
  EXPECT_EQ(d.kind, c.kind);
  // Guards against a value that is right only because it equals the default: a field that fell
  // back would have left a note.
  EXPECT_TRUE(d.defaulted.empty()) << ::testing::PrintToString(d.defaulted);
}

INSTANTIATE_TEST_SUITE_P(DropFiles, GoodDropFile, ::testing::ValuesIn(kGood),
                         [](const auto& info) { return std::string(info.param.name); });

// Fields that cannot be read take their safe default, and the note names
// the line: nothing here refuses the file.
struct DefaultCase {
  // Becomes part of the test's name through the generator below, so it must be unique in the table
  // and hold only letters, digits or underscores.
  const char* name;
  const char* file;
  std::string bytes;
  int comm, handle, node, minutes;
  bool ansi;
  int page;
  // Compared as a substring, so a row may quote just the line number and the value.
  const char* note;  // a piece of the one note
};

std::vector<std::string> Door32Cut(size_t lines) {
  std::vector<std::string> l = Door32("2", "7", "45", "1", "3");
  l.resize(lines);
  return l;
}

std::vector<std::string> DoorSysCut(size_t lines) {
  std::vector<std::string> l = DoorSys("2", "44", "GR", "25");
  l.resize(lines);
  return l;
}

// Each row spoils one field and keeps the others valid, so that exactly one note is due. An
// unusable handle, node or minute count becomes -1, a comm type becomes 0, emulation and graphics
// become ANSI, and a page length becomes 0. A missing line is noted as "absente", apart from a
// line that is there but empty, as in DoorSysPage.
const DefaultCase kDefaulted[] = {
    {"CommTypeThreeIsStdio", "DOOR32.SYS", Join(Door32("3", "7", "45", "1", "3"), "\r\n"), 0, 7, 3,
     45, true, 0,
     "ligne 1 : « 3 » n'est pas un type de liaison (0 local, 1 série, 2 telnet) : porte stdio"},
    {"HandleNotANumber", "DOOR32.SYS", Join(Door32("2", "sock", "45", "1", "3"), "\r\n"), 2, -1, 3,
     45, true, 0, "ligne 2 : « sock » n'est pas un numéro de descripteur : porte stdio"},
    {"MinutesNegativeIsNoLimit", "DOOR32.SYS", Join(Door32("2", "7", "-5", "1", "3"), "\r\n"), 2, 7,
     3, -1, true, 0, "ligne 9 : « -5 » n'est pas un nombre de minutes : pas de limite de temps"},
    {"EmulationWordIsAnsi", "DOOR32.SYS", Join(Door32("2", "7", "45", "ANSI", "3"), "\r\n"), 2, 7,
     3, 45, true, 0, "ligne 10 : « ANSI » n'est pas une émulation"},
    {"NodeTooBig", "DOOR32.SYS", Join(Door32("2", "7", "45", "1", "1000"), "\r\n"), 2, 7, -1, 45,
     true, 0,
     "ligne 11 : « 1000 » n'est pas un numéro de nœud de 0 à 999 : nœud de --node, sinon 0"},
    {"Door32Short", "DOOR32.SYS", Join(Door32Cut(10), "\r\n"), 2, 7, -1, 45, true, 0,
     "ligne 11 absente (un numéro de nœud de 0 à 999)"},
    {"ControlBytesShownVisibly", "DOOR32.SYS", Join(Door32("2", "7", "\x1b[2J", "1", "3"), "\r\n"),
     2, 7, 3, -1, true, 0, "ligne 9 : « \\x1b[2J »"},
    {"EscapesInAField", "DOOR32.SYS",
     Join(Door32("2", "\x1b]0;PWNED\x07\x1b[2J", "45", "1", "3"), "\r\n"), 2, -1, 3, 45, true, 0,
     "ligne 2 : « \\x1b]0;PWNED\\x07\\x1b[2J » n'est pas un numéro de descripteur"},
    {"DoorSysNode", "DOOR.SYS", Join(DoorSys("x", "44", "GR", "25"), "\r\n"), 0, -1, -1, 44, true,
     25, "ligne 4 : « x » n'est pas un numéro de nœud de 0 à 999"},
    {"DoorSysMinutes", "DOOR.SYS", Join(DoorSys("2", "4.5", "GR", "25"), "\r\n"), 0, -1, 2, -1,
     true, 25, "ligne 19 : « 4.5 »"},
    {"DoorSysGraphicsIsAnsi", "DOOR.SYS", Join(DoorSys("2", "44", "YES", "25"), "\r\n"), 0, -1, 2,
     44, true, 25, "ligne 20 : « YES » n'est pas un mode graphique (GR ou NG) : ANSI"},
    {"DoorSysPage", "DOOR.SYS", Join(DoorSys("2", "44", "GR", ""), "\r\n"), 0, -1, 2, 44, true, 0,
     "ligne 21 : «  » n'est pas une longueur de page : 25 lignes"},
    {"DoorSysShort", "DOOR.SYS", Join(DoorSysCut(20), "\r\n"), 0, -1, 2, 44, true, 0,
     "ligne 21 absente (une longueur de page)"},
};

class DefaultedDropFile : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultedDropFile, TakesTheDefaultAndSaysWhich) {
  const DefaultCase& c = GetParam();
  DropFile d =
      ReadExpecting(c.file, c.bytes, {c.comm, c.handle, c.node, c.minutes, c.ansi, c.page});
  // Stops here on a wrong count, since the next lines read element 0.
  ASSERT_EQ(d.defaulted.size(), 1u) << ::testing::PrintToString(d.defaulted);
  EXPECT_NE(d.defaulted[0].find(c.note), std::string::npos) << d.defaulted[0];
  // The length 7 is needed because the set starts with a NUL byte; built without it, the string
  // would be empty and the check would always pass. Control bytes from the file must appear in the
  // note as text such as \x1b.
  EXPECT_EQ(d.defaulted[0].find_first_of(std::string("\x00\x01\x07\x1b\r\n\x7f", 7)),
            std::string::npos)
      << "the note goes to the sysop's log: " << d.defaulted[0];
}

INSTANTIATE_TEST_SUITE_P(DropFiles, DefaultedDropFile, ::testing::ValuesIn(kDefaulted),
                         [](const auto& info) { return std::string(info.param.name); });

// The drop files as each BBS writes them for a door of vorlix, and what
// they give.
struct BbsCase {
  const char* name;
  const char* file;
  // Empty in the row whose file is built in the test body from DoorSys.
  std::string bytes;
  int comm, handle, node, minutes;
  const char* alias;
};

// Here a handle of -1 is a legitimate value and leaves no note, unlike "sock" in the table above.
// 4294967295 is the same 32 bits as -1 read without a sign, and must come out as -1 too. A handle
// of 0 with comm type 2 is kept as 0, not taken for a missing one.
const BbsCase kBbs[] = {
    // ENiGMA½ for a stdio door: comm type 2, no descriptor to hand over.
    {"EnigmaStdio", "door32.sys",
     "2\r\n-1\r\n115200\r\nVorlix Door Test\r\n2\r\nAlice A\r\nalice\r\n10\r\n546\r\n1\r\n1\r\n", 2,
     -1, 1, 546, "alice"},
    // Synchronet, I/O "standard": comm type 0, INVALID_SOCKET.
    {"SynchronetStdio", "DOOR32.SYS",
     "0\r\n-1\r\n38400\r\nSynchronet 3.19\r\n7\r\nBob B\r\nBob\r\n50\r\n60\r\n1\r\n2\r\n", 0, -1, 2,
     60, "Bob"},
    // Synchronet built for Windows writes INVALID_SOCKET unsigned.
    {"SynchronetUnsigned", "DOOR32.SYS",
     "0\r\n4294967295\r\n38400\r\nSynchronet\r\n7\r\nBob B\r\nBob\r\n50\r\n60\r\n1\r\n2\r\n", 0, -1,
     2, 60, "Bob"},
    // Mystic on Linux: lines ended by LF alone, the socket as handle 0.
    {"MysticLf", "DOOR32.SYS",
     "2\n0\n38400\nMystic BBS v1.12 A48\n1\nCarol C\nCarol\n255\n120\n1\n4\n", 2, 0, 4, 120,
     "Carol"},
    // A DOOR.SYS of ENiGMA½: 256 minutes, the alias on line 36.
    {"EnigmaDoorSys", "DOOR.SYS", "", 0, -1, 3, 256, "dave"},
};

class BbsDropFile : public ::testing::TestWithParam<BbsCase> {};

TEST_P(BbsDropFile, IsReadWithoutADefault) {
  const BbsCase& c = GetParam();
  std::string bytes = c.bytes;
  if (bytes.empty()) {
    std::vector<std::string> l = DoorSys("3", "256", "GR", "24");
    l[35] = "dave";
    bytes = Join(l, "\r\n");
  }
  DropFile d;
  std::string error;
  // Fatal on failure, because the fields compared below are meaningless when nothing was parsed.
  ASSERT_TRUE(ParseDropFile(c.file, bytes, d, error)) << error;
  EXPECT_EQ(d.comm_type, c.comm);
  EXPECT_EQ(d.handle, c.handle);
  EXPECT_EQ(d.node, c.node);
  EXPECT_EQ(d.minutes_left, c.minutes);
  EXPECT_TRUE(d.ansi);
  EXPECT_EQ(d.alias, c.alias);
  EXPECT_TRUE(d.defaulted.empty()) << ::testing::PrintToString(d.defaulted);
}

INSTANTIATE_TEST_SUITE_P(DropFiles, BbsDropFile, ::testing::ValuesIn(kBbs),
                         [](const auto& info) { return std::string(info.param.name); });

// What still refuses the whole file: nothing to read in it.
struct BadCase {
  const char* name;
  const char* file;
  std::string bytes;
  // Matched as a substring of the error, which also carries the file name.
  const char* error;  // a piece of the line
};

// A file that starts with Ctrl-Z counts as empty even under a known name. Under an unknown name,
// content that fits neither form is refused, and the name is quoted with its escape bytes made
// visible.
const BadCase kBad[] = {
    {"Empty", "DOOR32.SYS", "", "vide"},
    {"OnlyACtrlZ", "DOOR.SYS", "\x1a", "vide"},
    {"UnknownForm", "drop.txt", "hello\r\n", "ni un DOOR32.SYS ni un DOOR.SYS"},
    {"EscapesInTheName", "drop\x1b[2J.txt", "hello\r\n", "drop\\x1b[2J.txt : ni un"},
};

class BadDropFile : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDropFile, IsRefusedWithItsLine) {
  const BadCase& c = GetParam();
  DropFile d;
  d.node = 77;  // untouched on failure
  std::string error;
  EXPECT_FALSE(ParseDropFile(c.file, c.bytes, d, error));
  EXPECT_NE(error.find(c.error), std::string::npos) << error;
  // The raw name cannot be searched for: a row with an escape byte in it would never match, as the
  // error holds the visible form.
  EXPECT_NE(error.find(VisibleEscapes(c.file)), std::string::npos) << error;
  EXPECT_EQ(error.find_first_of(std::string("\x00\x01\x07\x1b\r\n\x7f", 7)), std::string::npos)
      << "the line goes to a log or a terminal: " << error;
  // The caller's structure must come through a refusal unchanged, so an earlier value such as 77
  // is still there.
  EXPECT_EQ(d.node, 77);
}

INSTANTIATE_TEST_SUITE_P(DropFiles, BadDropFile, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

using DropFileOnDisk = TempDirTest;

// Only two fields are compared, since the parsing has its own tests; what counts here is that the
// bytes on disk reach the parser.
TEST_F(DropFileOnDisk, IsReadFromItsPath) {
  WriteFile("DOOR32.SYS", Join(Door32("0", "0", "33", "1", "2"), "\r\n"));
  DropFile d;
  std::string error;
  ASSERT_TRUE(ReadDropFile(dir_ + "/DOOR32.SYS", d, error)) << error;
  EXPECT_EQ(d.minutes_left, 33);
  EXPECT_EQ(d.node, 2);
}

// A folder bearing the name DOOR.SYS must be refused as no ordinary file, and a missing parent
// folder gives the same "introuvable" as a missing file. The 100000 bytes of big.sys exceed the
// size limit, which is reported instead of a complaint about its form.
TEST_F(DropFileOnDisk, MissingFolderOrHugeFileIsRefused) {
  ::mkdir((dir_ + "/DOOR.SYS").c_str(), 0755);
  WriteFile("big.sys", std::string(100000, '1'));
  struct Case {
    std::string path;
    const char* error;
  } cases[] = {
      {dir_ + "/absent.sys", "introuvable"},
      {dir_ + "/absent/DOOR32.SYS", "introuvable"},
      {dir_ + "/DOOR.SYS", "pas un fichier ordinaire"},
      {dir_ + "/big.sys", "trop grand"},
  };
  for (const Case& c : cases) {
    DropFile d;
    std::string error;
    EXPECT_FALSE(ReadDropFile(c.path, d, error)) << c.path;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // The full path must be in the message, so that the log shows which file was tried.
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
  }
}

}  // namespace

// The line's speed, for the download time: read when it is a number, else
// 0 (the configured speed), never a reason to refuse the file.
TEST(DropFileSpeed, ReadWhenItIsANumber) {
  struct {
    const char* file;
    std::string bytes;
    int baud;
  } const kCases[] = {
      {"DOOR32.SYS", Join(Door32("2", "7", "45", "1", "3"), "\r\n"), 38400},
      {"DOOR.SYS", Join(DoorSys("2", "44", "GR", "25"), "\r\n"), 38400},
  };
  for (const auto& c : kCases) {
    DropFile d;
    std::string error;
    ASSERT_TRUE(ParseDropFile(c.file, c.bytes, d, error)) << error;
    EXPECT_EQ(d.baud, c.baud) << c.file;
    std::string odd = c.bytes;
    // Replaces the first "38400", which is the speed line in both builders. The rest of the file
    // stays valid, so a refusal could only come from the speed.
    odd.replace(odd.find("38400"), 5, "LOCAL");
    ASSERT_TRUE(ParseDropFile(c.file, odd, d, error)) << error;
    // `d` still held 38400 from the first parse, so a 0 also shows that the second parse resets
    // the field and does not leave the old speed.
    EXPECT_EQ(d.baud, 0) << c.file;
  }
}
