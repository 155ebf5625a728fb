// The start checks of vorlix, made before the terminal is set up: a
// configuration file that cannot serve is explained on the plain terminal
// instead of in an error box the user could not read.
#include "main/preflight.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "common/cp437.h"
#include "common/dos/dosfs.h"
#include "common/dos/textfile.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "common/text.h"
#include "common/user_state.h"
#include "main/site_config.h"
#include "main/state.h"

namespace {

// The lines of a file, or none when it cannot be read.
std::vector<std::string> FileLines(const char* name) {
  std::vector<std::string> lines;
  try {
    TextFile f = TextFile::Open(name, FileMode::Input);
    std::string_view line;
    while (f.NextLine(line)) lines.emplace_back(line);
  } catch (const RunError&) {
  }
  return lines;
}

bool IsMissing(const RunError& e) {
  return e.code == ErrCode::FileNotFound || e.code == ErrCode::PathNotFound;
}

std::string MissingText(const char* name, const std::string& what) {
  std::string folder = std::filesystem::current_path().string();
  for (char& c : folder)
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  return std::string(name) + " (" + what + ") est absent du dossier de départ, "_cp +
         VisibleEscapes(folder);
}

std::string SiteConfigProblem() {
  try {
    ReadSiteConfig();
  } catch (const RunError& e) {
    if (IsMissing(e)) return MissingText("vorlix.cfg", "la configuration du site");
    if (e.code == ErrCode::InputPastEnd)
      return "vorlix.cfg, ligne " + std::to_string(FileLines("vorlix.cfg").size()) +
             " : le fichier s'arrête là où un en-tête de section ou une liste FICHIERBBS "
             "attend une ligne de plus"_cp;
    if (e.code == ErrCode::Overflow)
      return "vorlix.cfg : une valeur DEBUT_LIGNE, FIN_LIGNE ou DOOR_BBS sort de -32768 à 32767"_cp;
    return "vorlix.cfg : " + VisibleEscapes(e.Report());
  }
  return "";
}

// The first of lines 3 to 5 whose number does not fit, or 0.
int OverflowLine(const std::vector<std::string>& lines) {
  for (int n = 3; n <= 5 && n <= static_cast<int>(lines.size()); ++n) {
    try {
      double v = ReadNumberField(lines[n - 1]);
      if (n == 5) {
        ToInt32(v);
      } else {
        ToInt16(v);
      }
    } catch (const RunError&) {
      return n;
    }
  }
  return 0;
}

std::string UserSettingsProblem() {
  try {
    ReadUserSettings(V);
  } catch (const RunError& e) {
    if (IsMissing(e)) return MissingText("vx_dat.cfg", "les réglages de l'utilisateur"_cp);
    std::vector<std::string> lines = FileLines("vx_dat.cfg");
    if (e.code == ErrCode::InputPastEnd)
      return "vx_dat.cfg a " + LinesText(lines.size()) +
             " ; il en faut 17, un réglage par ligne"_cp;
    if (int n = OverflowLine(lines); n != 0)
      return "vx_dat.cfg, ligne " + std::to_string(n) + " : le nombre est trop grand";
    return "vx_dat.cfg : " + VisibleEscapes(e.Report());
  }
  if (LinesForChoice(V.LinesChoice) == 0)
    return "vx_dat.cfg, ligne 3 : le choix de hauteur d'écran est "_cp +
           std::to_string(V.LinesChoice) +
           " ; il doit valoir 0 (25 lignes), 1 (43 lignes) ou 2 (50 lignes)";
  return "";
}

std::string ShownFolder(const std::string& host) {
  std::string shown = host;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  return VisibleEscapes(shown);
}

// Why a file is not ours to write: whose it is when it is another user's
// (a file left by a "sudo vorlix" is root's).
std::string NotOursText(const struct stat& st) {
  if (st.st_uid == ::geteuid()) return "ses droits ne permettent pas de l'écrire"_cp;
  const passwd* pw = ::getpwuid(st.st_uid);
  std::string owner = pw ? VisibleEscapes(pw->pw_name) : std::to_string(st.st_uid);
  return "il appartient à "_cp + owner +
         (st.st_uid == 0 ? " (après un lancement par sudo ?)"_cp : "") +
         " et vous n'avez pas le droit de l'écrire ; rendez-le à votre compte (chown) ou "
         "supprimez-le"_cp;
}

// Why vorlix could not write one of the files it keeps in the start folder,
// or "": the file is named, with the reason and what to do about it.
std::string WriteProblem(const std::string& name, const std::string& what) {
  std::string host;
  try {
    host = dos::ResolveForCreate(name);
  } catch (const RunError&) {
    return "";  // the run itself reports it
  }
  std::string folder = host.substr(0, host.rfind('/'));
  if (folder.empty()) folder = "/";
  std::string why;
  struct stat st;
  // The working files are never opened through a link: one planted there
  // would have vorlix overwrite (and erase at quit) whatever it points at.
  if (::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return VisibleEscapes(name) + " (" + what + ") dans " + ShownFolder(folder) +
           " est un lien symbolique";
  if (::stat(host.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      why = "c'est un dossier"_cp;
    } else if (!S_ISREG(st.st_mode)) {
      // A FIFO planted there would hold the door in its open for good.
      why = "ce n'est pas un fichier ordinaire (tube ou périphérique)"_cp;
    } else if (::faccessat(AT_FDCWD, host.c_str(), W_OK, AT_EACCESS) != 0) {
      why = errno == EROFS ? "le disque est en lecture seule"_cp : NotOursText(st);
    }
  } else if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    why = errno == EROFS ? "le disque est en lecture seule"_cp
                         : "le dossier n'accepte pas de nouveau fichier (droits d'écriture)"_cp;
  }
  if (why.empty()) return "";
  return VisibleEscapes(name) + " (" + what + ") ne peut pas être écrit dans "_cp +
         ShownFolder(folder) + " : " + why;
}

}  // namespace

std::string WorkFilesProblem() {
  std::string problem = WriteProblem(V.TagListName, "la liste des fichiers marqués"_cp);
  if (problem.empty()) problem = WriteProblem(V.AreaFileName, "le répertoire affiché"_cp);
  return problem;
}

std::string ConfigProblem() {
  std::string problem = SiteConfigProblem();
  if (problem.empty()) problem = UserSettingsProblem();
  // The real start reads both files again from scratch: a door mode seen
  // here must not let a FICHIER_DOOR placed before DOOR_BBS take effect.
  V = VorlixState{};
  return problem;
}
