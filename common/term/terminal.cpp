// The program's way onto the terminal and every way off it: each exit path
// restores the terminal first, so what the program says last is printed on
// the user's main screen in cooked mode.
#include "common/term/terminal.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "common/cp437.h"
#include "common/errors.h"
#include "common/term/term_backend.h"
#include "common/term/term_render.h"
#include "common/term/term_signals.h"
#include "common/term/term_tty.h"
#include "common/text.h"

namespace {

const char* g_program = "vorlix";
TerminalLink g_link;

// An exception nobody could catch (thrown while unwinding, or from a
// noexcept function): put the terminal back before the process dies.
void OnTerminate() {
  MarkQuitting();
  RestoreTerminal();
  std::fprintf(stderr, "%s: erreur interne\n", g_program);
  std::abort();
}

void RegisterLastResorts() {
  static bool done = false;
  if (done) return;
  done = true;
  std::atexit(RestoreTerminal);  // also covers an exit() from deep inside
  std::set_terminate(OnTerminate);
}

// Text for the user's own terminal, in the encoding its screens get too.
std::string ForUser(std::string_view cp437) {
  if (ChooseCharset(std::getenv("VORLIX_CHARSET"), std::getenv("TERM")) == Charset::kCp437)
    return std::string(cp437);
  return Cp437ToUtf8(cp437);
}

// One line on the user's terminal: cp437 made readable, the control bytes
// of a name shown as escapes.
std::string OneLine(std::string_view cp437) {
  return ForUser(VisibleEscapes(cp437));
}

void RunCleanup(void (*cleanup)()) {
  if (!cleanup) return;
  try {
    cleanup();
  } catch (...) {
    // Quitting anyway: a failing cleanup must not keep the terminal raw.
  }
}

// A program that ends on a press (a click on "Quitter") waits a moment for
// its release, so that report does not land at the shell prompt.
void AwaitRelease() {
  Backend& b = Con().backend();
  try {
    for (int i = 0; i < 50 && b.ReadMouse().buttons != 0; ++i) b.Sleep(0.01);
  } catch (const QuitSignal&) {
    // Made to quit meanwhile: nothing more to wait for.
  }
}

[[noreturn]] void Leave(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

}  // namespace

void SetTerminalLink(const TerminalLink& link) {
  g_link = link;
}

std::unique_ptr<Backend> MakeTerminalBackend() {
  auto backend = MakeTerminalBackendOn(TerminalOptionsFromEnv());
  if (backend) RegisterLastResorts();
  return backend;
}

void RestoreTerminal() {
  TtyRestore();
}

void RunOnTerminal(const char* program, void (*body)(), void (*cleanup)()) {
  g_program = program;
  std::unique_ptr<Backend> backend = MakeTerminalBackend();
  if (!backend) {
    std::fprintf(stderr, "%s: pas de terminal\n", program);
    Leave(1);
  }
  InstallConsole(std::move(backend));
  try {
    body();
  } catch (const ProgramEnd& e) {
    AwaitRelease();
    MarkQuitting();
    RestoreTerminal();
    std::fputs(ForUser(e.text).c_str(), e.to_stderr ? stderr : stdout);
    Leave(e.status);
  } catch (const QuitSignal& q) {
    MarkQuitting();
    RunCleanup(cleanup);
    RestoreTerminal();
    Leave(q.status);
  } catch (const RunError& e) {
    MarkQuitting();
    RestoreTerminal();
    std::fprintf(stderr, "%s: %s\n", program, OneLine(e.Report()).c_str());
    Leave(1);
  } catch (const std::exception& e) {
    MarkQuitting();
    RunCleanup(cleanup);
    RestoreTerminal();
    std::fprintf(stderr, "%s: erreur interne (%s)\n", program, OneLine(e.what()).c_str());
    Leave(1);
  } catch (...) {
    MarkQuitting();
    RunCleanup(cleanup);
    RestoreTerminal();
    std::fprintf(stderr, "%s: erreur interne\n", program);
    Leave(1);
  }
  MarkQuitting();
  RestoreTerminal();
  Leave(0);
}
