// Provisional terminal entry: runs the body on a scripted console. The real
// terminal back end replaces it.
#include "common/terminal.h"

#include <cstdio>
#include <cstdlib>

#include "common/cp437.h"
#include "common/errors.h"
#include "common/script_backend.h"

std::unique_ptr<Backend> MakeTerminalBackend() {
  return nullptr;
}
void RestoreTerminal() {}

void RunOnTerminal(const char* program, void (*body)(), void (*cleanup)()) {
  InstallScriptConsole();
  try {
    body();
  } catch (const ProgramEnd& e) {
    std::fputs(Cp437ToUtf8(e.text).c_str(), e.to_stderr ? stderr : stdout);
    std::exit(e.status);
  } catch (const RunError& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.Report().c_str());
    std::exit(1);
  } catch (...) {
    if (cleanup) cleanup();
    std::exit(1);
  }
  std::exit(0);
}
