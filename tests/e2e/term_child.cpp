// A small program on the terminal back end, for the end-to-end tests: it
// draws a few cells, echoes every key and mouse button change, and leaves
// by every way a real program can.
//
// Keys: q ends normally (closing text), e raises a run-time error, x throws
// an unexpected exception, t throws where nothing can catch (terminate),
// s hands the terminal to a nested copy of itself, w waits until input is
// queued and then ends without reading it, l prints without ever polling
// until a key is queued. Any other key is echoed.
// TERM_CHILD_MARK names a file the cleanup writes (so tests see it ran);
// with TERM_CHILD_SLOW_CLEANUP set, the cleanup then hangs for 30 s.
// TERM_CHILD_NOHUP starts it with SIGHUP ignored, as nohup does.
// VORLIX_LINK puts it on a door's link, the nested copy too; row 8 then
// shows a cp437 byte 255 and row 9 counts the keys.
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "common/cp437.h"
#include "common/errors.h"
#include "common/term/console.h"
#include "common/term/terminal.h"

namespace {

bool g_nested = false;

void Show(int row, const std::string& text) {
  Console& c = Con();
  c.Color(7, 0);
  c.Locate(row, 1);
  c.PrintBlanks(kCols);
  c.Locate(row, 1);
  c.Print(text);
}

int QueuedInput() {
  int n = 0;
  ioctl(0, FIONREAD, &n);
  return n;
}

// Waits (at most 5 s) until some input is queued, without reading it.
void WaitForQueuedInput() {
  for (int i = 0; i < 1000 && QueuedInput() == 0; ++i) usleep(5000);
}

void RunNested() {
  Con().Suspend();
  pid_t pid = fork();
  if (pid == 0) {
    execl("/proc/self/exe", "term_child", "nested", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (pid > 0 && waitpid(pid, &status, 0) < 0) {
  }
  Con().Resume();
  Show(6, "enfant fini " + std::to_string(WEXITSTATUS(status)));
}

void LongWork() {
  // Prints without polling, as the index and the sort do: only the frames
  // of its progress steps show it.
  for (long i = 0; QueuedInput() == 0; ++i) {
    Con().Locate(7, 1);
    Con().Print("travail " + std::to_string(i % 1000) + "   ");
    Con().ShowProgress();
  }
  Show(7, "fini");
}

void Throw() {
  throw std::logic_error("perdu");
}
void (*volatile g_throw)() = Throw;  // hidden from the compiler's noexcept check

void ThrowWhereNothingCatches() noexcept {
  g_throw();
}

std::string KeyText(const std::string& key) {
  std::string s = "touche:";
  for (unsigned char b : key) s += " " + std::to_string(b);
  return s;
}

void Body() {
  Console& c = Con();
  c.Color(15, 1);
  c.Locate(1, 1);
  c.Print(g_nested ? "enfant prêt"_cp : "term_child prêt"_cp);
  const char* shared = std::getenv("VORLIX_SHARED_SCREEN");
  Show(2, std::string("partagé="_cp) + (shared ? shared : "-"));
  c.Locate(25, 80);
  c.Color(0, 14);
  c.Print("\xdb");  // the last cell: must not scroll the screen
  bool link = std::getenv("VORLIX_LINK") != nullptr;
  if (link) Show(8, "octet 255:\xff:");
  int buttons = 0;
  int keys = 0;
  for (;;) {
    std::string key = c.InKey();
    MouseState m = c.MouseRead();
    if (m.buttons != buttons) {
      std::string where =
          " ligne " + std::to_string(m.y / 8 + 1) + " col " + std::to_string(m.x / 8 + 1);
      if (m.buttons) Show(4, "appui " + std::to_string(m.buttons) + where);
      if (!m.buttons) Show(5, "relâché"_cp + where);
      buttons = m.buttons;
    }
    if (key.empty()) continue;
    if (key == "q") throw ProgramEnd{0, g_nested ? "" : "au revoir é\n"_cp, false};
    if (key == "e") Raise(ErrCode::FileNotFound, "vx_dat.cfg");
    if (key == "x") throw std::logic_error("bris");
    if (key == "t") ThrowWhereNothingCatches();
    if (key == "s" && !g_nested) RunNested();
    if (key == "l") LongWork();
    if (key == "w") {
      Show(3, "attente");
      c.WaitSeconds(0);  // sends the frame
      WaitForQueuedInput();
      throw ProgramEnd{0, "fin\n", false};
    }
    Show(3, KeyText(key));
    if (link) Show(9, "touches " + std::to_string(++keys));
  }
}

void Cleanup() {
  if (const char* mark = std::getenv("TERM_CHILD_MARK")) {
    if (FILE* f = std::fopen(mark, "w")) {
      std::fputs("cleanup\n", f);
      std::fclose(f);
    }
  }
  if (std::getenv("TERM_CHILD_SLOW_CLEANUP")) sleep(30);
}

}  // namespace

int main(int argc, char** argv) {
  g_nested = argc > 1 && std::strcmp(argv[1], "nested") == 0;
  if (std::getenv("TERM_CHILD_NOHUP")) signal(SIGHUP, SIG_IGN);
  SetTerminalLink(TerminalLinkFromEnv());
  RunOnTerminal(g_nested ? "term_child(enfant)" : "term_child", Body, Cleanup);
}
