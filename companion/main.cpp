// vx_vore: checks its command tail, then runs its one action on the
// terminal (on vorlix's own screen, and on its caller's link in a door run,
// when vorlix started it).
#include <cstdio>
#include <string>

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
  if (vore::RefuseWithoutArgument(g_arg, stdout)) return 0;
  SetTerminalLink(TerminalLinkFromEnv());  // vorlix's caller, when a door run started us
  RunOnTerminal("vx_vore", Body, nullptr);
}
