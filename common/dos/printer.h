// The printer "LPT1": the setting VORLIX_PRINTER names a file (appended to)
// or "|command" (bytes piped to it); the default is "|lp".
#pragma once

#include <sys/types.h>

#include <string>

struct PrinterHandle {
  int fd = -1;
  pid_t child = -1;  // the command's process, or -1 for a file
};

// Opens the printer; a missing command or an unwritable file raises
// "Device fault" / "Device unavailable".
PrinterHandle PrinterOpen();
// Closes it and waits for the command; a command that failed raises "Device fault".
void PrinterClose(PrinterHandle h);

bool IsPrinterName(std::string_view name);
