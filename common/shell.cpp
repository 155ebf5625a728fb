// Provisional shell: only the test hook. The interpreter replaces it.
#include "common/shell.h"

#include "common/console.h"
#include "common/errors.h"

namespace {
ShellHook g_hook;
}

void SetShellHook(ShellHook hook) {
  g_hook = std::move(hook);
}

void RunCommand(std::string_view line) {
  std::string l(line);
  // A hook that returns true has dealt with the line; without a hook, or on false, the command
  // counts as unknown.
  if (g_hook && g_hook(l)) return;
  Con().PrintLn("Bad command or file name");
}

void ListDirectory(std::string_view) {
  Raise(ErrCode::FileNotFound);
}

std::string CommandTail(int argc, char** argv) {
  std::string t;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) t += ' ';
    t += argv[i];
  }
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Only leading blanks are cut: the arguments "" and "a b" join to " A B" and give "A B".
  size_t i = t.find_first_not_of(' ');
  return i == std::string::npos ? std::string() : t.substr(i);
}
