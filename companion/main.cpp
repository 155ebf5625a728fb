// vx_vore: checks its command tail, then runs its one action on the
// terminal (on vorlix's own screen when vorlix started it).
#include <cstdio>
#include <string>

#include "common/cp437.h"
#include "common/dos/dosfs.h"
#include "common/dos/shell.h"
#include "common/term/terminal.h"
#include "companion/entry.h"

namespace {

std::string g_arg;

void Body() {
  dos::InitDrives();
  vore::CompanionStartUp(g_arg);
}

}  // namespace

int main(int argc, char** argv) {
  g_arg = vore::MakeCompanionArg(CommandTail(argc, argv));
  // Refused before the terminal is touched and before any file is read.
  if (vore::ActionFor(g_arg) == vore::CompanionAction::Refuse) {
    std::fputs((Cp437ToUtf8(vore::RefusalLine()) + "\n").c_str(), stdout);
    return 1;
  }
  RunOnTerminal("vx_vore", Body, nullptr);
}
