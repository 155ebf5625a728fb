/*
 * Turns the command line into an Options value, or into one error line, and builds the usage, help
 * and version texts. ParseOptions lets getopt_long split argv, checks each value as it comes and
 * stops at the first mistake, so fields set before the mistake keep their values. It only records
 * what was asked: printing the texts or acting on the options is left to the caller. The parsing
 * runs on getopt's global variables (optind, optarg, opterr), so two parses must not overlap. The
 * ranges checked here are repeated by hand in the error messages and in the help text, and have to
 * be changed together.
 */
#include "main/options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>

#include "common/text.h"

namespace {

// What getopt_long returns for each long option. Only h and V also work as short options, because
// only they stand in the option string of ParseOptions; -n 3 is refused as unknown although kNode
// is 'n'.
enum {
  kNode = 'n',
  kDropFile = 'd',
  kIdle = 'i',
  kRows = 'r',
  kRawSocket = 's',
  kHelp = 'h',
  kVersion = 'V'
};

// With a null flag pointer, getopt_long hands back the last column, which the switch in
// ParseOptions tests. The row of zeros marks the end of the table and must stay last.
const option kLongOptions[] = {
    {"node", required_argument, nullptr, kNode},
    {"dropfile", required_argument, nullptr, kDropFile},
    {"idle", required_argument, nullptr, kIdle},
    {"rows", required_argument, nullptr, kRows},
    {"raw-socket", no_argument, nullptr, kRawSocket},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// A whole number from lo to hi written in decimal digits alone.
bool ReadWhole(const char* text, int lo, int hi, int& out) {
  // strtol by itself would skip leading blanks and take a sign, so the first character has to be a
  // digit. This turns away "", " 5", "+5" and "-1" before any conversion.
  if (!text || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  // strtol reports a number too large for a long only through errno and leaves errno alone on
  // success, so an older error has to be cleared first.
  errno = 0;
  long v = std::strtol(text, &end, 10);
  // A leftover character refuses "12x", where the conversion stops at the x. The range is tested
  // on the long, before the cast, so the int cannot be cut short; both bounds are allowed.
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  // Reached only once every test has passed: on a refusal the caller's field keeps the value it
  // had.
  out = static_cast<int>(v);
  return true;
}

// The option as the user wrote it, for the error line.
std::string Written(int argc, char** argv) {
  // Once getopt has finished with an argument, optind is the index of the next one, so the
  // argument at fault is one back. With "vorlix --node" and no value, optind is 2 and argv[1]
  // gives "--node". The bounds keep the program's own name from being shown as an option.
  int i = optind - 1;
  if (i >= 1 && i < argc) return argv[i];
  return "?";
}

}  // namespace

// A repeated option is not an error: the last value wins, so --node 3 --node 5 gives node 5.
// --help and --version do not end the reading either, and a mistake after them still makes the
// call fail.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  opterr = 0;  // the messages are ours, in French
  optind = 0;  // a full restart of getopt, also when called again
  for (;;) {
    // The "+" stops at the first argument that is not an option instead of moving such arguments
    // to the end. The ":" after it makes a missing value come back as ':' rather than '?', which
    // lets the two mistakes have their own messages.
    int c = getopt_long(argc, argv, "+:hV", kLongOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case kNode:
        // Node 0 is a real node number; "not given" is -1, which the lower bound keeps from being
        // typed in.
        if (!ReadWhole(optarg, 0, kMaxNode, o.node)) {
          error =
              "--node attend un numéro de nœud de 0 à 999, pas « " + VisibleEscapes(optarg) + " »";
          return false;
        }
        break;
      case kDropFile:
        o.dropfile = optarg;
        // An empty value (--dropfile= or a quoted empty argument) does reach this point. It is
        // refused because an empty string in Options already means that no drop file was given.
        if (o.dropfile.empty()) {
          error = "--dropfile attend le chemin d'un fichier DOOR32.SYS ou DOOR.SYS";
          return false;
        }
        break;
      case kIdle:
        // 0 is accepted and means no idle limit, unlike the -1 that stays when the option is
        // absent and leaves the choice to the mode.
        if (!ReadWhole(optarg, 0, 1440, o.idle)) {
          error = "--idle attend un nombre de minutes de 0 à 1440, pas « " +
                  VisibleEscapes(optarg) + " »";
          return false;
        }
        break;
      case kRows:
        // The field's 0 for "not given" lies below the smallest height accepted, so the two cannot
        // be confused.
        if (!ReadWhole(optarg, 24, 50, o.rows)) {
          error =
              "--rows attend un nombre de lignes de 24 à 50, pas « " + std::string(optarg) + " »";
          return false;
        }
        break;
      case kRawSocket:
        o.raw_socket = true;
        break;
      case kHelp:
        o.help = true;
        break;
      case kVersion:
        o.version = true;
        break;
      case ':':
        error = "l'option " + VisibleEscapes(Written(argc, argv)) + " demande une valeur";
        return false;
      // getopt_long answers '?' for an unknown name, but also for an abbreviation that fits
      // several options (--r: rows or raw-socket) and for a value given to an option that takes
      // none (--help=x).
      default:
        error = "option inconnue : " + VisibleEscapes(Written(argc, argv));
        return false;
    }
  }
  // What is left after the options is refused, and only the first such argument is named. In
  // "vorlix foo --help" the reading stops at foo, so help is never set.
  if (optind < argc) {
    error = "argument inattendu : " + VisibleEscapes(argv[optind]);
    return false;
  }
  return true;
}

std::string UsageLine() {
  return "usage : vorlix [--node N] [--dropfile CHEMIN] [--idle MINUTES] [--rows N] "
         "[--raw-socket] [--help] [--version]";
}

std::string VersionText() {
  // The literals are joined at compile time, so a VORLIX_VERSION set by the build must be a quoted
  // string.
  return "vorlix " VORLIX_VERSION "\n";
}

std::string HelpText() {
  // UsageLine carries no line end, so the first "\n" closes it and the second leaves a blank line.
  return UsageLine() +
         "\n"
         "\n"
         "Navigateur plein écran des listes de fichiers des serveurs BBS.\n"
         "Sans option, vorlix s'ouvre dans le dossier courant, qui doit contenir\n"
         "vorlix.cfg et vx_dat.cfg.\n"
         "\n"
         "Options :\n"
         "  --node N          numéro de nœud (0 à 999) : les fichiers de travail\n"
         "                    portent ce numéro (TMP.003, TAGLIST.003) ; l'emporte\n"
         "                    sur le nœud du fichier drop\n"
         "  --dropfile CHEMIN fichier drop DOOR32.SYS ou DOOR.SYS du BBS : nœud,\n"
         "                    minutes restantes, ANSI ou non, hauteur de page,\n"
         "                    socket telnet ; lancé ainsi, vorlix est une porte (door)\n"
         "  --idle MINUTES    fin de la porte après MINUTES sans touche ni clic\n"
         "                    (5 par défaut en mode porte, 0 : jamais ; aucune\n"
         "                    limite en mode normal sauf si cette option est donnée)\n"
         "  --rows N          porte : les lignes (24 à 50) de l'écran d'un appelant\n"
         "                    relié par un tube ou une socket, quand le BBS le sait\n"
         "                    (sinon la longueur de page de DOOR.SYS si elle vaut\n"
         "                    24 ou plus, sinon 25) ; sur un pty, sa taille\n"
         "  --raw-socket      le socket du DOOR32.SYS (liaison 2) est un flux simple,\n"
         "                    sans telnet : pour un pont qui fait le telnet lui-même\n"
         "                    (le pont de porte socket d'ENiGMA½)\n"
         "  --help            cette aide\n"
         "  --version         la version\n"
         "\n"
         "Réglages (variables d'environnement) :\n"
         "  VORLIX_DRIVES           les lecteurs A à K, ex. C=/srv/bbs;D=/mnt/cdrom\n"
         "                          (par défaut C=/)\n"
         "  VORLIX_PRINTER          l'imprimante : un fichier (ajouté à la fin) ou\n"
         "                          |commande (par défaut |lp)\n"
         "  VORLIX_PRINTER_CHARSET  cp437 : octets cp437 tels quels à l'imprimante\n"
         "                          (par défaut UTF-8)\n"
         "  VORLIX_LISTING_CHARSET  cp437, utf-8, latin1 ou cp850 : le codage des\n"
         "                          listings (par défaut UTF-8 si leurs octets le\n"
         "                          sont, sinon cp437)\n"
         "  VORLIX_CHARSET          cp437 ou utf8 : le codage envoyé au terminal\n"
         "                          (cp437 d'office pour TERM=ansi, ansi-bbs, pcansi,\n"
         "                          syncterm, et pour un appelant ANSI d'une porte)\n"
         "  VORLIX_MOUSE            off : comme sans pilote de souris (pour les tests)\n"
         "  VORLIX_MINUTE_SECONDS   pour les tests seulement : la durée en secondes\n"
         "                          d'une minute des limites de temps de la porte\n"
         "  VORLIX_SHARED_SCREEN    posée par vorlix pour vx_vore (usage interne)\n"
         "  VORLIX_LINK             posée par vorlix pour vx_vore : la liaison de\n"
         "                          l'appelant d'une porte (usage interne)\n"
         "  TERM                    le terminal, lu dans terminfo (ex. xterm-256color)\n"
         "\n"
         "Fichiers (dans le dossier courant, quelle que soit la casse) :\n"
         "  vorlix.cfg    lu : la configuration du site (repère, colonnes, mode porte,\n"
         "                dossiers des fichiers à télécharger)\n"
         "  vx_dat.cfg    lu et écrit : hauteur d'écran, couleurs, vitesse, listings\n"
         "  tmp           écrit : le répertoire affiché ; effacé en quittant\n"
         "                (TMP.003 pour le nœud 3)\n"
         "  tagList       écrit : les fichiers marqués ; recréé à chaque départ\n"
         "                (TAGLIST.003 pour le nœud 3)\n"
         "  .vorlix.lock  verrou : un seul vorlix par jeu de fichiers\n"
         "                (.vorlix.003.lock pour le nœud 3)\n"
         "  VXNEW\\        écrit : les nouveautés ; un catalogue par listing\n"
         "                (XXXXXXXX.CAT), une visite par utilisateur et listing\n"
         "                (XXXXXXXX.VIS), leurs verrous CATALOG.LCK et VISITS.LCK\n"
         "  vx_aide.txt   lu par vx_vore : le texte de l'aide\n"
         "  le listing    lu, jamais modifié ; le fichier drop : lu\n"
         "  VORLIX.LOG    écrit en mode porte : le journal du sysop, une ligne par\n"
         "                événement (début, valeur par défaut, repli, refus, erreur,\n"
         "                fin), partagé par les nœuds\n"
         "\n"
         "Programmes lancés (à côté de vorlix, sinon sur PATH, jamais dans le dossier\n"
         "courant) :\n"
         "  vx_vore       l'aide, la configuration et « à propos »\n"
         "  sz            (paquet lrzsz) les téléchargements d'une porte, par ZMODEM ;\n"
         "                les fichiers envoyés passent par un dossier privé\n"
         "                $TMPDIR/vorlix-envoi-XXXXXX (/tmp sans TMPDIR), effacé après\n"
         "  vx_logo       facultatif, lancé en quittant (un logo, un message)\n"
         "\n"
         "Codes de sortie :\n"
         "  0 fin normale (Quitter)         4 inactivité de l'appelant (porte)\n"
         "  1 démarrage impossible          5 l'appelant a raccroché (porte)\n"
         "  2 ligne de commande erronée     6 fichier drop illisible\n"
         "  3 temps écoulé (porte)          7 erreur d'exécution\n"
         "Arrêté par un signal (Ctrl-C, SIGTERM, SIGHUP), vorlix se termine par\n"
         "ce même signal, après avoir effacé tmp et rendu le terminal.\n";
}
