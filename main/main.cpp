// vorlix: checks that it can start at all, then runs on the terminal.
#include <cstdio>
#include <string>

#include "common/cp437.h"
#include "common/dos/dosfs.h"
#include "common/errors.h"
#include "common/term/terminal.h"
#include "common/text.h"
#include "main/door.h"
#include "main/preflight.h"
#include "main/startup.h"

#ifndef VORLIX_DEMO_SOURCE
#define VORLIX_DEMO_SOURCE "demo"
#endif
#ifndef VORLIX_DEMO_INSTALLED
#define VORLIX_DEMO_INSTALLED "/usr/local/share/vorlix/demo"
#endif

namespace {

void Body() {
  ArmDoorLimits();
  StartUp();
}

// The program is made to quit (hang-up, SIGTERM, Ctrl-C): the area file
// goes, as on a normal quit.
void Cleanup() {
  EraseAreaFile();
}

int Refuse(const std::string& problem, bool demo_hint) {
  // The problems are cp437 text; the user's terminal reads UTF-8.
  std::fprintf(stderr, "vorlix : %s\n", Cp437ToUtf8(problem).c_str());
  if (demo_hint)
    std::fprintf(stderr,
                 "vorlix : des fichiers vorlix.cfg et vx_dat.cfg tout prêts se trouvent dans %s\n"
                 "vorlix : et dans %s ; copiez-les dans le dossier où vous lancez vorlix.\n",
                 VORLIX_DEMO_SOURCE, VORLIX_DEMO_INSTALLED);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (int status = ReadDoorCommandLine(argc, argv); status >= 0) return status;
  // Before the screen is set up, so a folder or a configuration file that
  // cannot serve is explained on the plain terminal.
  try {
    dos::InitDrives();
    if (std::string p = dos::StartFolderProblem(); !p.empty()) return Refuse(p, false);
    if (std::string p = ConfigProblem(); !p.empty()) return Refuse(p, true);
    if (int status = PrepareDoorRun(); status >= 0) return status;
    // After the door set-up, which names the node's own files.
    if (std::string p = WorkFilesProblem(); !p.empty()) return Refuse(p, false);
  } catch (const RunError& e) {
    return Refuse(VisibleEscapes(e.Report()), false);
  }
  RunOnTerminal("vorlix", Body, Cleanup);
}
