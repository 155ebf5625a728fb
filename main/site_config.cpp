#include "main/site_config.h"

#include "common/dos/textfile.h"
#include "common/numtext.h"
#include "common/text.h"
#include "main/state.h"

namespace {

// "[name]" without its first and last characters, whatever the last one is.
std::string SectionName(const std::string& header) {
  if (header.size() < 2) return "";
  return UpperAscii(header.substr(1, header.size() - 2));
}

// The FICHIERBBS list: the value line and up to five more lines. The line
// that ends it (one that begins with "[", or the sixth) is used up here, so
// a section right after the list is never seen.
void ReadListingList(TextFile& f, const std::string& first) {
  V.ListingSlots[1] = first;
  std::string line = first;
  int count = 1;
  while (count < 6 && (line.empty() || line[0] != '[')) {
    line = f.ReadLine();
    ++count;
    if (count <= 5) V.ListingSlots[count] = line;
  }
}

void ApplySection(TextFile& f, const std::string& section, const std::string& line) {
  if (section == "FICHIERBBS") {
    ReadListingList(f, line);
  } else if (section == "CRITERE_REPERTOIRE") {
    V.AreaMarker = line;
  } else if (section == "DEBUT_LIGNE") {
    V.LineStart = ToInt16(ReadNumber(line));
  } else if (section == "FIN_LIGNE") {
    V.LineLength = ToInt16(ReadNumber(line));
  } else if (section == "DOOR_BBS") {
    V.DoorMode = ToInt16(ReadNumber(line));
  } else if (section == "FICHIER_DOOR") {
    if (V.DoorMode == 1) V.ListingPath = line;
  }
}

bool IsHeader(const std::string& trimmed) {
  return !trimmed.empty() && trimmed[0] == '[';
}

// The DOSSIERS_FICHIERS list: one folder a line, blank lines and ";"
// comments skipped (neither a DOS nor a host path begins with ";"), up to
// the next header or the end of the file. Unlike the FICHIERBBS list, the
// header that ends it is left to be read as a header (returned in `next`).
void ReadFolderList(TextFile& f, std::string line, std::string& next) {
  V.FileFolders.clear();
  for (;;) {
    std::string t = TrimBlanks(line);
    if (IsHeader(t)) {
      next = line;
      return;
    }
    if (!t.empty() && t[0] != ';') V.FileFolders.push_back(t);
    if (f.Eof()) return;
    line = f.ReadLine();
  }
}

}  // namespace

void ReadSiteConfig() {
  TextFile f = TextFile::Open("vorlix.cfg", FileMode::Input);
  V.FileFolders.clear();
  std::string pending;  // a header line the folder list stopped at
  bool have_pending = false;
  while (have_pending || !f.Eof()) {
    std::string line = TrimBlanks(have_pending ? pending : f.ReadLine());
    have_pending = false;
    if (line == "[END]") break;
    std::string section;
    if (IsHeader(line)) {
      section = SectionName(line);
      // The value line is taken whole, blanks included; a header on the
      // last line has none, and reading past the end fails.
      line = f.ReadLine();
    }
    if (section == "DOSSIERS_FICHIERS") {
      ReadFolderList(f, line, pending);
      have_pending = !pending.empty();
      continue;
    }
    ApplySection(f, section, line);
  }
  f.Close();
}

namespace {

// A number on a line of its own: its standard text and a trailing blank.
std::string NumberLine(double v) {
  return NumTextD(v) + " ";
}

}  // namespace

void WriteUserSettings() {
  V.ProgramVersion = 1;
  TextFile f = TextFile::Open("vx_dat.cfg", FileMode::Replace);
  f.WriteLine(" Fichier Configuration courante de VORLIX");
  f.WriteLine(" " + std::string(43, '-'));
  f.WriteLine(NumberLine(V.LinesChoice));
  f.WriteLine(NumberLine(V.ColourScheme));
  f.WriteLine(NumberLine(V.CpsChoice));
  for (int i = 0; i < 3; ++i) f.WriteLine(NumberLine(0));
  f.WriteLine(NumText(V.ProgramVersion) + " ");
  for (int i = 1; i <= 5; ++i) f.WriteLine(V.ListingSlots[i]);
  for (int i = 0; i < 3; ++i) f.WriteLine(" ");
  f.Close();
}
