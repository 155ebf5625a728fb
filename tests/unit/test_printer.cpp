#include <gtest/gtest.h>

#include "common/dos/printer.h"
#include "common/dos/textfile.h"
#include "common/errors.h"
#include "test_dosfs_fixture.h"

namespace {

using PrinterTest = DosTest;

// Every byte value, form feeds and box characters included.
std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

void Print(const std::string& text) {
  TextFile lpt = TextFile::Open("LPT1", FileMode::Output);
  lpt.Write(text);
  lpt.WriteLine("fin");
  lpt.Close();
}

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
  EnvGuard printer("VORLIX_PRINTER", "|" + Host("spool") + "  " + Host("out.txt"));
  Print(AllBytes());
  EXPECT_EQ(ReadFile("out.txt"), AllBytes() + "fin\r\n");
}

TEST_F(PrinterTest, TheDefaultIsLpFromPath) {
  MakeDir("bin");
  Script("bin/lp", "exec /bin/cat > " + Host("lp.out") + "\n");
  EnvGuard path("PATH", Host("bin"));
  EnvGuard printer("VORLIX_PRINTER");
  Print("page\f");
  EXPECT_EQ(ReadFile("lp.out"), "page\ffin\r\n");
}

TEST_F(PrinterTest, TheCommandWordsAreNeverGivenToAShell) {
  Script("spool", "printf '%s\\n' \"$@\" > " + Host("args.out") + "\ncat > /dev/null\n");
  EnvGuard printer("VORLIX_PRINTER", "|" + Host("spool") + " $(touch;pwned) a;b `x`");
  Print("x");
  EXPECT_EQ(ReadFile("args.out"), "$(touch;pwned)\na;b\n`x`\n");
}

TEST_F(PrinterTest, FailingPrintersAreADeviceFault) {
  Script("fails", "cat > /dev/null\nexit 3\n");
  WriteFile("plain", "#!/bin/sh\n");  // not executable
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
  EXPECT_EQ(PrintFailure(std::string(4 << 20, 'x')), ErrCode::DeviceFault);
}

TEST(PrinterName, OnlyLpt1) {
  for (const char* n : {"LPT1", "lpt1", "LPT1:", "Lpt1:"}) EXPECT_TRUE(IsPrinterName(n)) << n;
  for (const char* n : {"LPT2", "LPT1.TXT", "PRN", ""}) EXPECT_FALSE(IsPrinterName(n)) << n;
}

}  // namespace
