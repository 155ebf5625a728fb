// The start checks of vorlix, made before the terminal is set up: a
// configuration file that cannot serve is explained on the plain terminal
// instead of in an error box the user could not read.
#include "main/preflight.h"

#include <filesystem>
#include <vector>

#include "common/cp437.h"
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
      return "vx_dat.cfg a " + std::to_string(lines.size()) +
             " lignes ; il en faut 17, un réglage par ligne"_cp;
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

}  // namespace

std::string ConfigProblem() {
  std::string problem = SiteConfigProblem();
  if (problem.empty()) problem = UserSettingsProblem();
  // The real start reads both files again from scratch: a door mode seen
  // here must not let a FICHIER_DOOR placed before DOOR_BBS take effect.
  V = VorlixState{};
  return problem;
}
