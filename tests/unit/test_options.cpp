/*
 * Checks the command line parser and the help and version texts. Two tables drive the parser
 * tests: a good line must leave the expected values in a fresh Options, and a bad one must be
 * refused with a message that contains the given words. Both go through Parse, which builds the
 * argc and argv that ParseOptions takes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/options.h"

namespace {

// Parses a command line given as words after the program name.
bool Parse(std::vector<std::string> words, Options& o, std::string& error) {
  // The program name goes in before any pointer is taken, because inserting can move the strings.
  // The pointers lead into this function's own copy of the words, so they hold until ParseOptions
  // returns.
  words.insert(words.begin(), "vorlix");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  // As in main, a null pointer ends argv and is not part of the count.
  argv.push_back(nullptr);
  return ParseOptions(static_cast<int>(words.size()), argv.data(), o, error);
}

struct GoodCase {
  const char* name;
  std::vector<std::string> words;
  // -1 means the option was not given; 0 is a value of its own for both, as NodeZero and
  // EqualsForms show.
  int node, idle;
  const char* dropfile;
  bool help, version;
  // Last and with a default, so that cases without --rows can leave it out and expect 0.
  int rows = 0;
};

// RowsBounds gives --rows twice: both limits are accepted and the later one, 50, stays. The
// highest idle time taken is 1440, and 1441 is among the bad cases.
const GoodCase kGood[] = {
    {"Nothing", {}, -1, -1, "", false, false},
    {"AllDoorOptions",
     {"--node", "3", "--dropfile", "/bbs/node3/door32.sys", "--idle", "10"},
     3,
     10,
     "/bbs/node3/door32.sys",
     false,
     false},
    {"EqualsForms",
     {"--node=12", "--idle=0", "--dropfile=DOOR.SYS"},
     12,
     0,
     "DOOR.SYS",
     false,
     false},
    {"LeadingZerosAndBounds", {"--node", "007", "--idle", "1440"}, 7, 1440, "", false, false},
    {"NodeZero", {"--node", "0"}, 0, -1, "", false, false},
    {"Help", {"--help"}, -1, -1, "", true, false},
    {"ShortHelp", {"-h"}, -1, -1, "", true, false},
    {"ShortVersion", {"-V"}, -1, -1, "", false, true},
    {"Version", {"--version"}, -1, -1, "", false, true},
    {"UniquePrefix", {"--vers"}, -1, -1, "", false, true},
    {"RowsBounds", {"--rows", "24", "--rows=50"}, -1, -1, "", false, false, 50},
    {"Rows", {"--rows", "24"}, -1, -1, "", false, false, 24},
};

class GoodOptions : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodOptions, AreRead) {
  const GoodCase& c = GetParam();
  Options o;
  std::string error;
  ASSERT_TRUE(Parse(c.words, o, error)) << error;
  EXPECT_EQ(o.node, c.node);
  EXPECT_EQ(o.idle, c.idle);
  EXPECT_EQ(o.dropfile, c.dropfile);
  EXPECT_EQ(o.rows, c.rows);
  EXPECT_EQ(o.help, c.help);
  EXPECT_EQ(o.version, c.version);
}

// The case name becomes part of the test's name, so it must be unique within its table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Options, GoodOptions, ::testing::ValuesIn(kGood),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  std::vector<std::string> words;
  const char* error;  // the line names what is wrong
};

// A part of the message is enough to match, so "« 1000 »" proves that the refused value is quoted.
// "--nodes" is one letter longer than a real option and so no prefix of it. In the escape cases
// the byte 1B must come out as the four characters \x1b.
const BadCase kBad[] = {
    {"UnknownLong", {"--colour"}, "option inconnue : --colour"},
    {"UnknownShort", {"-x"}, "option inconnue : -x"},
    {"UnknownAfterGood", {"--node", "2", "--nodes"}, "option inconnue : --nodes"},
    {"MissingValue", {"--node"}, "l'option --node demande une valeur"},
    {"NodeNotANumber", {"--node", "trois"}, "« trois »"},
    {"NodeTooBig", {"--node", "1000"}, "« 1000 »"},
    {"NodeNegative", {"--node", "-1"}, "« -1 »"},
    {"NodeWithTail", {"--node", "3a"}, "« 3a »"},
    {"IdleTooLong", {"--idle", "1441"}, "--idle attend"},
    {"EmptyDropFile", {"--dropfile", ""}, "--dropfile attend"},
    {"RowsTooFew", {"--rows", "23"}, "--rows attend un nombre de lignes de 24 à 50, pas « 23 »"},
    {"RowsTooMany", {"--rows", "51"}, "« 51 »"},
    {"StrayArgument", {"listing.lst"}, "argument inattendu : listing.lst"},
    {"EscapesInAValue", {"--node", "\x1b]0;PWNED\x07"}, "« \\x1b]0;PWNED\\x07 »"},
    {"EscapesInAnOption", {"--\x1b[2J"}, "option inconnue : --\\x1b[2J"},
    {"EscapesInAnArgument", {"\x1b[2J"}, "argument inattendu : \\x1b[2J"},
};

class BadOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadOptions, AreNamed) {
  const BadCase& c = GetParam();
  Options o;
  std::string error;
  EXPECT_FALSE(Parse(c.words, o, error));
  EXPECT_NE(error.find(c.error), std::string::npos) << error;
  // Input is echoed in the message, so it must stay on one line and carry no byte that could steer
  // a terminal.
  EXPECT_EQ(error.find_first_of("\x07\x1b\r\n"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Options, BadOptions, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OptionsText, HelpNamesEveryOptionSettingAndWorkingFile) {
  std::string help = HelpText();
  // Searching backwards from position 0 can only match at the very start, so the help has to open
  // with the usage line.
  EXPECT_EQ(help.rfind(UsageLine() + "\n", 0), 0u);
  // A new option, setting or working file belongs in this list. Words are matched anywhere in the
  // text, so VORLIX_PRINTER is also satisfied by VORLIX_PRINTER_CHARSET alone.
  for (const char* word : {"--node",
                           "--dropfile",
                           "--idle",
                           "--rows",
                           "--help",
                           "--version",
                           "VORLIX_DRIVES",
                           "VORLIX_PRINTER",
                           "VORLIX_PRINTER_CHARSET",
                           "VORLIX_LISTING_CHARSET",
                           "VORLIX_CHARSET",
                           "VORLIX_MOUSE",
                           "VORLIX_MINUTE_SECONDS",
                           "VORLIX_SHARED_SCREEN",
                           "VORLIX_LINK",
                           "TERM",
                           "vorlix.cfg",
                           "vx_dat.cfg",
                           "tagList",
                           "TAGLIST.003",
                           "TMP.003",
                           ".vorlix.lock",
                           "VXNEW",
                           "VORLIX.LOG",
                           "sz",
                           "vorlix-envoi",
                           "vx_logo"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
  EXPECT_EQ(help.find('\x1b'), std::string::npos);
  // The pieces are joined by the compiler, so VORLIX_VERSION has to be a string literal.
  EXPECT_EQ(VersionText(), "vorlix " VORLIX_VERSION "\n");
}

}  // namespace
