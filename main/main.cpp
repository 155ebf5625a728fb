// vorlix: checks that it can start at all, then runs on the terminal.
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "common/cp437.h"
#include "common/dos/dosfs.h"
#include "common/dos/spawn.h"
#include "common/errors.h"
#include "common/term/term_signals.h"
#include "common/term/terminal.h"
#include "common/text.h"
#include "main/door.h"
#include "main/preflight.h"
#include "main/startup.h"
#include "main/state.h"
#include "main/sysop_log.h"

namespace {

// Every way the run ends goes to the sysop's log (in door mode), then on
// to the entry point, which restores the terminal and exits.
void Body() {
  try {
    ArmDoorLimits();
    StartUp();
  } catch (const ProgramEnd& e) {
    SysopLog(DoorEndText(e.status, 0));
    throw;
  } catch (const QuitSignal& q) {
    SysopLog(DoorEndText(q.status, QuitSignalNumber()));
    throw;
  } catch (const RunError& e) {
    SysopLog("erreur : " + SysopText(e.Report()));
    SysopLog(DoorEndText(kExitRunError, 0));
    throw;
  } catch (const std::exception& e) {
    SysopLog(std::string("erreur interne : ") + e.what());
    SysopLog(DoorEndText(kExitRunError, 0));
    throw;
  }
}

// The program is made to quit (hang-up, SIGTERM, Ctrl-C): the area file
// goes, as on a normal quit.
void Cleanup() {
  EraseAreaFile();
}

// The demo folder that comes with this vorlix, found from the executable:
// share/vorlix/demo of the prefix it is installed in, or, run from a build
// folder inside the source tree, that tree's demo folder. "" if neither.
std::string DemoFolder() {
  std::string bin = ExecutableDir();
  if (bin.empty()) return "";
  for (const char* rel : {"../share/vorlix/demo", "../demo"}) {
    char* real = ::realpath((bin + rel + "/vorlix.cfg").c_str(), nullptr);
    if (!real) continue;
    std::string path(real);
    ::free(real);
    return path.substr(0, path.rfind('/'));
  }
  return "";
}

int Refuse(const std::string& problem, bool demo_hint) {
  // The problems are cp437 text; the user's terminal reads UTF-8.
  TellSysop(SysopText(problem), kExitCannotStart);
  std::string demo = demo_hint ? DemoFolder() : "";
  if (!demo.empty())
    std::fprintf(stderr,
                 "vorlix : des fichiers vorlix.cfg et vx_dat.cfg tout prêts se trouvent dans %s ;\n"
                 "vorlix : copiez-les dans le dossier où vous lancez vorlix.\n",
                 demo.c_str());
  return kExitCannotStart;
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
  // The catalogue of what is new is kept by the program itself, never by
  // the tests that drive its screens.
  V.NewsOn = true;
  RunOnTerminal("vorlix", Body, Cleanup);
}
