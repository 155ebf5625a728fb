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
  int comm, handle, node, minutes;
  bool ansi;
  int page;
};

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

class GoodDropFile : public ::testing::TestWithParam<DropCase> {};

TEST_P(GoodDropFile, EveryFieldIsRead) {
  const DropCase& c = GetParam();
  DropFile d;
  std::string error;
  ASSERT_TRUE(ParseDropFile(c.file, c.bytes, d, error)) << error;
  EXPECT_EQ(d.kind, c.kind);
  EXPECT_EQ(d.comm_type, c.comm);
  EXPECT_EQ(d.handle, c.handle);
  EXPECT_EQ(d.node, c.node);
  EXPECT_EQ(d.minutes_left, c.minutes);
  EXPECT_EQ(d.ansi, c.ansi);
  EXPECT_EQ(d.page_length, c.page);
}

INSTANTIATE_TEST_SUITE_P(DropFiles, GoodDropFile, ::testing::ValuesIn(kGood),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  const char* file;
  std::string bytes;
  const char* error;  // a piece of the line
};

std::vector<std::string> Door32Cut(size_t lines) {
  std::vector<std::string> l = Door32("2", "7", "45", "1", "3");
  l.resize(lines);
  return l;
}

const BadCase kBad[] = {
    {"Empty", "DOOR32.SYS", "", "0 lignes ; un DOOR32.SYS en a au moins 11"},
    {"Door32Short", "DOOR32.SYS", Join(Door32Cut(10), "\r\n"),
     "10 lignes ; un DOOR32.SYS en a au moins 11"},
    {"DoorSysShort", "DOOR.SYS", Join(std::vector<std::string>(20, "0"), "\r\n"),
     "20 lignes ; un DOOR.SYS en a au moins 21"},
    {"CommTypeThree", "DOOR32.SYS", Join(Door32("3", "7", "45", "1", "3"), "\r\n"),
     "ligne 1 : « 3 » n'est pas un type de liaison"},
    {"HandleNotANumber", "DOOR32.SYS", Join(Door32("2", "sock", "45", "1", "3"), "\r\n"),
     "ligne 2 : « sock »"},
    {"MinutesNegative", "DOOR32.SYS", Join(Door32("2", "7", "-5", "1", "3"), "\r\n"),
     "ligne 9 : « -5 »"},
    {"EmulationWord", "DOOR32.SYS", Join(Door32("2", "7", "45", "ANSI", "3"), "\r\n"),
     "ligne 10 : « ANSI »"},
    {"NodeTooBig", "DOOR32.SYS", Join(Door32("2", "7", "45", "1", "1000"), "\r\n"),
     "ligne 11 : « 1000 »"},
    {"NodeEmpty", "DOOR32.SYS", Join(Door32("2", "7", "45", "1", ""), "\r\n"), "ligne 11 : «  »"},
    {"DoorSysNode", "DOOR.SYS", Join(DoorSys("x", "44", "GR", "25"), "\r\n"),
     "ligne 4 : « x » n'est pas un numéro de nœud de 0 à 999 (DOOR.SYS)"},
    {"DoorSysMinutes", "DOOR.SYS", Join(DoorSys("2", "4.5", "GR", "25"), "\r\n"), "ligne 19"},
    {"DoorSysGraphics", "DOOR.SYS", Join(DoorSys("2", "44", "YES", "25"), "\r\n"),
     "ligne 20 : « YES » n'est ni GR ni NG"},
    {"DoorSysPage", "DOOR.SYS", Join(DoorSys("2", "44", "GR", ""), "\r\n"), "ligne 21"},
    {"UnknownForm", "drop.txt", "hello\r\n", "ni un DOOR32.SYS ni un DOOR.SYS"},
    {"BinaryNoise", "DOOR32.SYS", std::string("\x00\xff\x01\r\n", 5) + Join(Door32Cut(10), "\r\n"),
     "ligne 1 : « \\x00\xff\\x01 »"},
    {"EscapesInAField", "DOOR32.SYS",
     Join(Door32("2", "\x1b]0;PWNED\x07\x1b[2J", "45", "1", "3"), "\r\n"),
     "ligne 2 : « \\x1b]0;PWNED\\x07\\x1b[2J » n'est pas un numéro de descripteur"},
    {"EscapesInTheGraphics", "DOOR.SYS", Join(DoorSys("2", "44", "\x1b[5mGR", "25"), "\r\n"),
     "ligne 20 : « \\x1b[5mGR »"},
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
  EXPECT_NE(error.find(VisibleEscapes(c.file)), std::string::npos) << error;
  EXPECT_EQ(error.find_first_of(std::string("\x00\x01\x07\x1b\r\n\x7f", 7)), std::string::npos)
      << "the line goes to a terminal: " << error;
  EXPECT_EQ(d.node, 77);
}

INSTANTIATE_TEST_SUITE_P(DropFiles, BadDropFile, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

using DropFileOnDisk = TempDirTest;

TEST_F(DropFileOnDisk, IsReadFromItsPath) {
  WriteFile("DOOR32.SYS", Join(Door32("0", "0", "33", "1", "2"), "\r\n"));
  DropFile d;
  std::string error;
  ASSERT_TRUE(ReadDropFile(dir_ + "/DOOR32.SYS", d, error)) << error;
  EXPECT_EQ(d.minutes_left, 33);
  EXPECT_EQ(d.node, 2);
}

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
    odd.replace(odd.find("38400"), 5, "LOCAL");
    ASSERT_TRUE(ParseDropFile(c.file, odd, d, error)) << error;
    EXPECT_EQ(d.baud, 0) << c.file;
  }
}
