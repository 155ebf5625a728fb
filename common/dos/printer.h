// The printer "LPT1": the setting VORLIX_PRINTER names a file (appended to)
// or "|command" (bytes piped to it); the default is "|lp". What the program
// writes there is cp437; the printer gets it in UTF-8, as today's spoolers
// and editors expect, unless VORLIX_PRINTER_CHARSET is "cp437".
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

struct PrinterHandle {
  int fd = -1;
  pid_t child = -1;  // the command's process, or -1 for a file
  bool utf8 = true;  // the bytes go out turned into UTF-8
};

// Whether the setting VORLIX_PRINTER_CHARSET asks for UTF-8 (anything but
// "cp437").
bool PrinterWantsUtf8();

// Appends cp437 text to `out` as UTF-8 for the printer: each byte as the
// glyph the screen shows for it (the byte 255 as the no-break space
// U+00A0), except CR and LF, which stay the line ends they are.
void AppendPrinterUtf8(std::string_view cp437, std::string& out);

// Opens the printer; a missing command or an unwritable file raises
// "Device fault" / "Device unavailable".
PrinterHandle PrinterOpen();
// Closes it and waits for the command; a command that failed raises "Device fault".
void PrinterClose(PrinterHandle h);

bool IsPrinterName(std::string_view name);
