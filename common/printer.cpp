// Provisional printer: appends to the file named by VORLIX_PRINTER.
#include "common/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "common/errors.h"

bool IsPrinterName(std::string_view name) {
  std::string n(name);
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return n == "LPT1" || n == "LPT1:";
}

PrinterHandle PrinterOpen() {
  const char* p = std::getenv("VORLIX_PRINTER");
  // An unset variable, an empty one and a leading '|' all end here, before any file is created.
  if (!p || !*p || *p == '|') Raise(ErrCode::DeviceUnavailable, "LPT1");
  // O_APPEND puts each write at the file's current end, so earlier output stays; O_CLOEXEC closes
  // the descriptor on exec.
  int fd = ::open(p, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) Raise(ErrCode::DeviceFault, "LPT1");
  return PrinterHandle{fd, -1};
}

void PrinterClose(PrinterHandle h) {
  if (h.fd >= 0) ::close(h.fd);
}
