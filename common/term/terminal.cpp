// The program's way onto the terminal and every way off it: each exit path
// restores the terminal first, so what the program says last is printed on
// the user's main screen in cooked mode.
#include "common/term/terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "common/cp437.h"
#include "common/errors.h"
#include "common/term/handover.h"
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

// The profile the program's terminal was set up with, once it is.
std::unique_ptr<TermProfile> g_profile;

// Text for the user's own terminal, in the encoding its screens get too.
std::string ForUser(std::string_view cp437) {
  if (UserTermProfile().charset == Charset::kCp437) return std::string(cp437);
  return Cp437ToUtf8(cp437);
}

// The options the environment asks for, on the link set for this run.
TerminalOptions LinkOptions() {
  TerminalOptions o = TerminalOptionsFromEnv();
  o.profile = UserTermProfile();
  if (g_link.fd >= 0) o.in_fd = o.out_fd = g_link.fd;
  return o;
}

// From now on the program's terminal is the one resolved here.
void PinProfile(const TermProfile& profile) {
  g_profile = std::make_unique<TermProfile>(profile);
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

TermProfile UserTermProfile() {
  if (g_profile) return *g_profile;
  return ResolveTermProfile(TermEnvOfProcess(), g_link);
}

void SetTerminalLink(const TerminalLink& link) {
  g_link = link;
  g_profile.reset();
  HandLinkDown(link);  // a child started from now on draws on the same caller
}

const TerminalLink& CurrentTerminalLink() {
  return g_link;
}

std::unique_ptr<Backend> MakeTerminalBackend() {
  TerminalOptions options = LinkOptions();
  auto backend = MakeTerminalBackendOn(options);
  if (backend) {
    PinProfile(options.profile);
    RegisterLastResorts();
  }
  return backend;
}

void RestoreTerminal() {
  TtyRestore();
}

namespace {

// Why no back end could be made on these options, in one line: a caller's
// link that is not open, no terminal at all, or a TERM that cannot show the
// screens (told what to set instead).
std::string NoBackendReason(const TerminalOptions& options, const char* program) {
  if (options.profile.stream()) {
    if (fcntl(options.in_fd, F_GETFD) < 0)
      return std::string(program) + " : pas de liaison avec l'appelant (descripteur " +
             std::to_string(options.in_fd) + " fermé)";
  } else if (!isatty(options.in_fd) || !isatty(options.out_fd)) {
    return std::string(program) + " : pas de terminal";
  }
  std::string refusal = TerminalRefusal(options, program);
  return refusal.empty() ? std::string(program) + " : pas de terminal" : refusal;
}

}  // namespace

void RunOnTerminal(const char* program, void (*body)(), void (*cleanup)()) {
  g_program = program;
  TerminalOptions options = LinkOptions();
  std::unique_ptr<Backend> backend = MakeTerminalBackendOn(options);
  if (!backend) {
    std::fprintf(stderr, "%s\n", NoBackendReason(options, program).c_str());
    Leave(1);
  }
  PinProfile(options.profile);
  RegisterLastResorts();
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
    // Ended by a signal: end by that same signal, so a shell loop around
    // the program stops on Ctrl-C as it would for any other program.
    if (int sig = QuitSignalNumber()) {
      std::fflush(stdout);
      std::fflush(stderr);
      EndBySignal(sig);
    }
    Leave(q.status);
  } catch (const RunError& e) {
    MarkQuitting();
    RestoreTerminal();
    std::fprintf(stderr, "%s: %s\n", program, OneLine(e.Report()).c_str());
    Leave(kExitRunError);
  } catch (const std::exception& e) {
    MarkQuitting();
    RunCleanup(cleanup);
    RestoreTerminal();
    std::fprintf(stderr, "%s: erreur interne (%s)\n", program, OneLine(e.what()).c_str());
    Leave(kExitRunError);
  } catch (...) {
    MarkQuitting();
    RunCleanup(cleanup);
    RestoreTerminal();
    std::fprintf(stderr, "%s: erreur interne\n", program);
    Leave(kExitRunError);
  }
  MarkQuitting();
  RestoreTerminal();
  Leave(0);
}
