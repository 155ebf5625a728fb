// vx_vore: reads its options, checks its command tail, then runs its one
// action on the terminal (on vorlix's own screen when vorlix started it).
#include <getopt.h>

#include <cstdio>
#include <string>

#include "common/dos/dosfs.h"
#include "common/dos/shell.h"
#include "common/term/terminal.h"
#include "companion/entry.h"

#ifndef VORLIX_VERSION
#define VORLIX_VERSION "unknown"
#endif

namespace {

std::string g_arg;

void Body() {
  dos::InitDrives();
  vore::CompanionStartUp(g_arg);
}

constexpr const char* kUsage =
    "Usage: vx_vore menu_aide | menu_configuration\n"
    "       vx_vore --help | --version\n"
    "\n"
    "The companion of vorlix: the help viewer and the about box (menu_aide),\n"
    "the configuration dialog (menu_configuration). vorlix starts it on its\n"
    "own terminal; there is no need to start it by hand.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version and exit\n"
    "\n"
    "Environment:\n"
    "  VORLIX_DRIVES         the drive map, as for vorlix (C=/srv/bbs;D=/mnt/cd)\n"
    "  VORLIX_CHARSET        cp437: raw code page 437 bytes instead of UTF-8\n"
    "  VORLIX_SHARED_SCREEN  1: draw on the caller's screen (set by vorlix)\n"
    "  VORLIX_MOUSE          off: as if no mouse were present (tests)\n"
    "\n"
    "Files, in the current folder:\n"
    "  vx_dat.cfg   the user settings: read; written when the configuration is saved\n"
    "  vx_aide.txt  the help text (code page 437)\n";

// Handles --help and --version; -1 when the action word is to run, else
// the exit status.
int ReadOptions(int argc, char** argv) {
  static const option kOptions[] = {{"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'},
                                    {nullptr, 0, nullptr, 0}};
  opterr = 0;  // one line of our own below
  // "+": the first word that is not an option ends them (the action word).
  for (int c; (c = getopt_long(argc, argv, "+hV", kOptions, nullptr)) != -1;) {
    if (c == 'h') {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (c == 'V') {
      std::puts("vx_vore " VORLIX_VERSION);
      return 0;
    }
    std::string bad = optopt ? std::string("-") + static_cast<char>(optopt) : argv[optind - 1];
    std::fprintf(stderr, "vx_vore: unknown option %s (vx_vore --help lists them)\n", bad.c_str());
    return 2;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (int status = ReadOptions(argc, argv); status >= 0) return status;
  g_arg = vore::MakeCompanionArg(CommandTail(argc - optind + 1, argv + optind - 1));
  if (vore::RefuseWithoutArgument(g_arg, stdout)) return 0;
  RunOnTerminal("vx_vore", Body, nullptr);
}
