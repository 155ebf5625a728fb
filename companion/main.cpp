// vx_vore: reads its options, checks its command tail, then runs its one
// action on the terminal (on vorlix's own screen, and on its caller's link
// in a door run, when vorlix started it).
#include <getopt.h>

#include <cstdio>
#include <string>

#include "common/dos/dosfs.h"
#include "common/dos/shell.h"
#include "common/term/terminal.h"
#include "companion/entry.h"
#include "companion/limits.h"

#ifndef VORLIX_VERSION
#define VORLIX_VERSION "unknown"
#endif

namespace {

std::string g_arg;

void Body() {
  dos::InitDrives();
  vore::ArmHandedLimits();  // a door's time and idle limits hold here too
  vore::CompanionStartUp(g_arg);
}

constexpr const char* kUsage =
    "usage : vx_vore menu_aide | menu_configuration\n"
    "        vx_vore --help | --version\n"
    "\n"
    "Le compagnon de vorlix : l'aide et la boîte « à propos » (menu_aide),\n"
    "le dialogue de configuration (menu_configuration). vorlix le lance sur\n"
    "son propre terminal ; inutile de le lancer à la main.\n"
    "\n"
    "Options :\n"
    "  -h, --help     cette aide\n"
    "  -V, --version  la version\n"
    "\n"
    "Réglages (variables d'environnement) :\n"
    "  VORLIX_DRIVES         les lecteurs A à K, comme pour vorlix\n"
    "  VORLIX_CHARSET        cp437 ou utf8 : le codage envoyé au terminal\n"
    "  VORLIX_MOUSE          off : comme sans pilote de souris (pour les tests)\n"
    "  VORLIX_SHARED_SCREEN  1 : dessiner sur l'écran de vorlix (posée par vorlix)\n"
    "  VORLIX_LIMITS         le temps et l'inactivité permis (posée par vorlix)\n"
    "\n"
    "Fichiers (dans le dossier courant, quelle que soit la casse) :\n"
    "  vx_dat.cfg   lu ; écrit quand la configuration est validée\n"
    "  vx_aide.txt  lu : le texte de l'aide (code page 437)\n"
    "\n"
    "Codes de sortie : 0 fin normale, 1 erreur, 2 ligne de commande erronée,\n"
    "  3 temps de la session écoulé (porte BBS : limites posées par vorlix).\n";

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
    std::fprintf(stderr, "vx_vore : option inconnue : %s (voir vx_vore --help)\n", bad.c_str());
    return 2;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (int status = ReadOptions(argc, argv); status >= 0) return status;
  g_arg = vore::MakeCompanionArg(CommandTail(argc - optind + 1, argv + optind - 1));
  SetTerminalLink(TerminalLinkFromEnv());  // vorlix's caller, when a door run started us
  if (vore::RefuseWithoutArgument(g_arg, stdout)) return 0;
  RunOnTerminal("vx_vore", Body, nullptr);
}
