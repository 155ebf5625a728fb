/*
 * Checks what arrives at the printer when a program writes to LPT1 through TextFile.
 * VORLIX_PRINTER names a file to append to or, after a "|", a command that reads the bytes from a
 * pipe; without it lp is used. VORLIX_PRINTER_CHARSET chooses between unchanged cp437 and UTF-8.
 * The settings must be in place before Print opens the device, and the tests then read what the
 * file or command has kept.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "common/dos/printer.h"
#include "common/dos/textfile.h"
#include "common/errors.h"
#include "test_dosfs_fixture.h"

namespace {

// The byte-level cases send cp437 unchanged; the UTF-8 cases set it back.
class PrinterTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    charset_.emplace("VORLIX_PRINTER_CHARSET", "cp437");
  }
  std::optional<EnvGuard> charset_;
};

// Every byte value, form feeds and box characters included.
std::string AllBytes() {
  std::string s;
  // NUL and Ctrl-Z are among these bytes, and neither may end the output early.
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

void Print(const std::string& text) {
  TextFile lpt = TextFile::Open("LPT1", FileMode::Output);
  lpt.Write(text);
  lpt.WriteLine("fin");
  // Closing has to wait for a printer command to end: its output is read right afterwards, and a
  // failure after the last byte can only be seen here.
  lpt.Close();
}

// Overflow stands for success, which works because the callers compare with DeviceFault.
ErrCode PrintFailure(const std::string& text) {
  try {
    Print(text);
  } catch (const RunError& e) {
    return e.code;
  }
  return ErrCode::Overflow;  // no failure
}

TEST_F(PrinterTest, AFileIsAppendedToByteForByte) {
  WriteFile("lpt.txt", "before\n");
  EnvGuard printer("VORLIX_PRINTER", Host("lpt.txt"));
  Print(AllBytes());
  EXPECT_EQ(ReadFile("lpt.txt"), "before\n" + AllBytes() + "fin\r\n");
}

TEST_F(PrinterTest, ACommandGetsTheBytesThroughAPipe) {
  Script("spool", "cat > \"$1\"\n");
  // The two blanks must not make an empty word, or the script would get that as $1 instead of the
  // output path.
  EnvGuard printer("VORLIX_PRINTER", "|" + Host("spool") + "  " + Host("out.txt"));
  Print(AllBytes());
  EXPECT_EQ(ReadFile("out.txt"), AllBytes() + "fin\r\n");
}

TEST_F(PrinterTest, TheDefaultIsLpFromPath) {
  MakeDir("bin");
  // cat needs its full path, because PATH will hold nothing but the test's own folder.
  Script("bin/lp", "exec /bin/cat > " + Host("lp.out") + "\n");
  EnvGuard path("PATH", Host("bin"));
  EnvGuard printer("VORLIX_PRINTER");
  Print("page\f");
  EXPECT_EQ(ReadFile("lp.out"), "page\ffin\r\n");
}

TEST_F(PrinterTest, TheCommandWordsAreNeverGivenToAShell) {
  // Prints one argument per line, so any splitting or expansion by a shell would change the
  // output. It then drains its input, so that the writer does not meet a closed pipe.
  Script("spool", "printf '%s\\n' \"$@\" > " + Host("args.out") + "\ncat > /dev/null\n");
  EnvGuard printer("VORLIX_PRINTER", "|" + Host("spool") + " $(touch;pwned) a;b `x`");
  Print("x");
  EXPECT_EQ(ReadFile("args.out"), "$(touch;pwned)\na;b\n`x`\n");
}

TEST_F(PrinterTest, FailingPrintersAreADeviceFault) {
  Script("fails", "cat > /dev/null\nexit 3\n");
  WriteFile("plain", "#!/bin/sh\n");  // not executable
  // These fail at different moments: at the start of the command, through its exit status, after
  // it has read everything, or when the file is opened.
  const std::vector<std::string> settings = {
      "|false", "|no-such-printer-command", "|" + Host("fails"), "|" + Host("plain"),
      "|",      Host("nodir/lpt.txt")};
  for (const std::string& setting : settings) {
    EnvGuard printer("VORLIX_PRINTER", setting);
    EXPECT_EQ(PrintFailure("x"), ErrCode::DeviceFault) << setting;
  }
}

TEST_F(PrinterTest, ACommandThatStopsReadingIsADeviceFaultNotAnEnd) {
  EnvGuard printer("VORLIX_PRINTER", "|true");
  // 4 MiB is more than a pipe holds, so the write meets the closed end once the command is gone.
  // The signal this can raise must not end the process.
  EXPECT_EQ(PrintFailure(std::string(4 << 20, 'x')), ErrCode::DeviceFault);
}

// What a UTF-8 printer gets for cp437 bytes: each byte's screen glyph, the
// byte 255 as the no-break space, CR and LF as the line ends.
TEST_F(PrinterTest, Utf8TurnsEachByteIntoItsGlyph) {
  struct Case {
    std::string cp437, utf8;
  };
  // The literals in the tab case are split because a "b" or "c" right after a hex escape would be
  // read as another of its digits.
  const Case cases[] = {
      {"ABC z~", "ABC z~"},
      {"\x82t\x82", "\xC3\xA9t\xC3\xA9"},                        // été
      {"\xDA\xC4\xBF", "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90"},  // ┌─┐
      {"\xFF", "\xC2\xA0"},
      {"\x1B[2J\x07", "\xE2\x86\x90[2J\xE2\x80\xA2"},  // ←[2J• : no control reaches the printer
      {"a\tb\fc",
       "a\xE2\x97\x8B"
       "b\xE2\x99\x80"
       "c"},  // ○ and ♀
      {"x\r\ny", "x\r\ny"},
  };
  for (const char* setting : {"utf-8", "", "UTF8"}) {
    EnvGuard charset("VORLIX_PRINTER_CHARSET", setting);
    for (const Case& c : cases) {
      // A file is appended to, so the text of the case before must go first.
      std::remove(Host("lpt.txt").c_str());
      EnvGuard printer("VORLIX_PRINTER", Host("lpt.txt"));
      Print(c.cp437);
      EXPECT_EQ(ReadFile("lpt.txt"), c.utf8 + "fin\r\n") << setting << ": " << c.cp437;
    }
  }
  EnvGuard unset("VORLIX_PRINTER_CHARSET");  // the default
  std::string out;
  AppendPrinterUtf8("\x82\xFF", out);
  EXPECT_EQ(out, "\xC3\xA9\xC2\xA0");
  EXPECT_TRUE(PrinterWantsUtf8());
}

TEST_F(PrinterTest, Cp437IsSpelledInAnyCase) {
  for (const char* setting : {"cp437", "CP437", "Cp437"}) {
    EnvGuard charset("VORLIX_PRINTER_CHARSET", setting);
    EXPECT_FALSE(PrinterWantsUtf8()) << setting;
  }
}

TEST(PrinterName, OnlyLpt1) {
  for (const char* n : {"LPT1", "lpt1", "LPT1:", "Lpt1:"}) EXPECT_TRUE(IsPrinterName(n)) << n;
  for (const char* n : {"LPT2", "LPT1.TXT", "PRN", ""}) EXPECT_FALSE(IsPrinterName(n)) << n;
}

}  // namespace
