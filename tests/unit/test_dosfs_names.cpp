/*
 * Checks the mapping from host file names to 8.3 names and the matching of DOS patterns against
 * them. The tables go from a single name to a whole folder, then to one folder seen repeatedly
 * through a HeldAliases object that carries aliases forward. ShortNames takes hosts in name order
 * and answers by index, so the expected lists line up with the hosts.
 */
#include <gtest/gtest.h>

#include "common/dos/names83.h"

namespace {

// Upper case is part of validity: "files.lst" fails here though ShortNames turns it into
// FILES.LST. ABCDEFGHI has nine characters where eight fit, and A.ABCD has four in an extension of
// three.
TEST(Names83, ValidNames) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"FILES.LST", true},  {"A", true},          {"ABCDEFGH.IJK", true},
      {"$(X)`&'.~_", true}, {"ABCDEFGHI", false}, {"A.ABCD", false},
      {"A.B.C", false},     {".LST", false},      {"FOO.", false},
      {"A B", false},       {"A+B", false},       {"files.lst", false},
      {"\x90T\x90", false}, {"A*.TXT", false},    {"", false},
      {"A\\B", false},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::IsValid83(c.name), c.valid) << c.name;
}

// Two hosts that differ only by case both get a number. Blanks and inner dots drop out before the
// base is cut to six, so "archive.tar.gz" gives ARCHIV~1.GZ. Uniqueness counts the extension,
// hence LONGFI~1.TXT beside LONGFI~1.TEX. A name with a leading dot yields an empty string, which
// keeps the indexes aligned.
TEST(Names83, ShortNamesOfAFolder) {
  struct Case {
    std::vector<std::string> hosts;  // in name order
    std::vector<std::string> shorts;
  } cases[] = {
      {{"files.lst"}, {"FILES.LST"}},
      {{"FILES.LST", "files.lst"}, {"FILES~1.LST", "FILES~2.LST"}},
      {{"longfile2.txt", "longfilename.txt"}, {"LONGFI~1.TXT", "LONGFI~2.TXT"}},
      {{"longfile2.txt", "longfilename.text"}, {"LONGFI~1.TXT", "LONGFI~1.TEX"}},
      {{"my file.txt"}, {"MYFILE~1.TXT"}},
      {{"archive.tar.gz"}, {"ARCHIV~1.GZ"}},
      {{"a.b.c"}, {"AB~1.C"}},
      {{"Sub Folder"}, {"SUBFOL~1"}},
      {{".hidden", "x"}, {"", "X"}},
      {{"\xC3\xA9t\xC3\xA9.txt"}, {"T~1.TXT"}},
      // An alias never takes a name another file already has.
      {{"longname1.txt", "LONGNA~1.TXT"}, {"LONGNA~2.TXT", "LONGNA~1.TXT"}},
      {{"longname1.txt", "longname2.txt", "longname3.txt", "LONGNA~2.TXT"},
       {"LONGNA~1.TXT", "LONGNA~3.TXT", "LONGNA~4.TXT", "LONGNA~2.TXT"}},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::ShortNames(c.hosts), c.shorts) << c.hosts[0];
}

// One folder seen several times by one process: the aliases handed out in
// an earlier look stay with their entries, new names get the next free
// number.
TEST(Names83, HeldAliasesStayWithTheirEntries) {
  // A removed entry keeps its number reserved: without longname1.txt, longname0.txt still gets ~3,
  // and longname1.txt finds ~1 again on its return. A plain name is not held that way: FILES.LST
  // becomes FILES~1.LST once files.lst appears.
  struct Look {
    std::vector<std::string> hosts;  // in name order
    std::vector<std::string> shorts;
  };
  struct Case {
    const char* what;
    std::vector<Look> looks;
  } cases[] = {
      {"a name with the same base sorted before",
       {{{"longname2.txt"}, {"LONGNA~1.TXT"}},
        {{"longname1.txt", "longname2.txt"}, {"LONGNA~2.TXT", "LONGNA~1.TXT"}}}},
      {"the first of the base removed",
       {{{"longname1.txt", "longname2.txt"}, {"LONGNA~1.TXT", "LONGNA~2.TXT"}},
        {{"longname2.txt"}, {"LONGNA~2.TXT"}},
        {{"longname0.txt", "longname2.txt"}, {"LONGNA~3.TXT", "LONGNA~2.TXT"}},
        {{"longname0.txt", "longname1.txt", "longname2.txt"},
         {"LONGNA~3.TXT", "LONGNA~1.TXT", "LONGNA~2.TXT"}}}},
      {"a host name spelt like a held alias",
       {{{"longname1.txt"}, {"LONGNA~1.TXT"}},
        {{"longname1.txt", "LONGNA~1.TXT"}, {"LONGNA~1.TXT", "LONGNA~2.TXT"}}}},
      {"a case sibling of an 8.3 name",
       {{{"FILES.LST"}, {"FILES.LST"}},
        {{"FILES.LST", "files.lst"}, {"FILES~1.LST", "FILES~2.LST"}},
        {{"files.lst"}, {"FILES~2.LST"}}}},
      {"folders with the same base",
       {{{"Program Files"}, {"PROGRA~1"}},
        {{"Program Data", "Program Files"}, {"PROGRA~2", "PROGRA~1"}}}},
  };
  for (const Case& c : cases) {
    // One object per case: its aliases must last through the looks of that case and not reach the
    // next.
    dos::HeldAliases held;
    for (size_t i = 0; i < c.looks.size(); ++i)
      EXPECT_EQ(dos::ShortNames(c.looks[i].hosts, &held), c.looks[i].shorts)
          << c.what << ", look " << i;
  }
}

// Twelve hosts, ending in a to l, share one base. The tenth needs two digits, so the base gives up
// a letter: LONGN~10 is eight characters, LONGNA~10 would be nine.
TEST(Names83, AliasNumbersAboveNineShortenTheBase) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 12; ++i) hosts.push_back("longname" + std::string(1, char('a' + i)) + ".txt");
  std::vector<std::string> shorts = dos::ShortNames(hosts);
  EXPECT_EQ(shorts[0], "LONGNA~1.TXT");
  EXPECT_EQ(shorts[8], "LONGNA~9.TXT");
  EXPECT_EQ(shorts[9], "LONGN~10.TXT");
  EXPECT_EQ(shorts[11], "LONGN~12.TXT");
  for (const std::string& s : shorts) EXPECT_TRUE(dos::IsValid83(s)) << s;
}

TEST(Names83, NameOrderIgnoresCaseFirst) {
  std::vector<std::string> names = {"readme", "OUTILS", "Files.lst", "files.lst", "alpha"};
  std::sort(names.begin(), names.end(), dos::NameOrder);
  EXPECT_EQ(names,
            (std::vector<std::string>{"alpha", "Files.lst", "files.lst", "OUTILS", "readme"}));
}

TEST(Names83, Wildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "FILES.LST", true},
      {"*.*", "OUTILS", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*. ", "OUTILS", true},
      {"*. ", "FILES.LST", false},
      {"*. ", "..", true},
      {"*. ", ".", true},
      {"*.", "README", true},
      {"*", "OUTILS", true},
      {"*", "FILES.LST", false},
      {"*.lst", "FILES.LST", true},
      {"*.LST", "FILES.TXT", false},
      {"F*.L?T", "FILES.LST", true},
      {"?", "A", true},
      {"?", "AB", false},
      {"??", "A", true},
      {"?.*", "A.B", true},
      {"files.lst", "FILES.LST", true},
      {"A*B.TXT", "AXYZ.TXT", true},
      {"*.L*", "FILES.LST", true},
      {"*.L*", "FILES", false},
      {"  *.LST", "FILES.LST", true},
      {"*.XYZ", "FILES.LST", false},
      {"FILES", "FILES.LST", false},
      {"LONGNA~1.*", "LONGNA~1.TXT", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dos::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

}  // namespace
