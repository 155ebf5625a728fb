// Large listings for the benchmarks: areas opened by "══ Zone N : ... ══"
// header lines (marker "Zone"), entry lines with a name in columns 1 to 12,
// a size in 13 to 20, a date and a description, continuation lines and
// blank lines, in cp437 with CR LF. The same arguments give the same file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace gen {

inline const char* const kMarker = "Zone";

class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 2654435761u + 1) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return static_cast<uint32_t>(s_ >> 16);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint64_t s_;
};

inline const char* const kWords[] = {
    "utilitaire", "pour",       "les",       "fichiers", "version",       "compression",
    "jeu",        "d'aventure", "en",        "couleurs", "avec",          "source",
    "du",         "programme",  "gestion",   "disque",   "dur",           "pilote",
    "imprimante", "texte",      "graphique", "VGA",      "EGA",           "shareware",
    "freeware",   "mise",       "jour",      "complet",  "documentation", "française",
    "éditeur",    "base",       "données",   "musique",  "modem",         "terminal",
    "BBS",        "archive",    "nouvelle",  "rapide",   "DOS",           "Windows",
    "police",     "caractères", "outil",     "réseau",   "démo",          "sons",
    "images"};
inline const char* const kExt[] = {"ZIP", "ARJ", "LZH", "EXE", "TXT", "GIF", "RAR", "COM"};
inline const char* const kTopics[] = {"Utilitaires",   "Jeux",    "Graphisme", "Communications",
                                      "Programmation", "Musique", "Textes",    "Divers"};

// The UTF-8 of the French words, as the listing's cp437.
inline std::string ToCp437(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    unsigned u = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
    switch (u) {
      case 0xE9:  // é
        out += '\x82';
        break;
      case 0xE7:  // ç
        out += '\x87';
        break;
      case 0xE8:  // è
        out += '\x8A';
        break;
      default:
        out += '?';
    }
  }
  return out;
}

inline std::string Words(Rng& rng, size_t length) {
  std::string s;
  while (s.size() < length) {
    if (!s.empty()) s += ' ';
    s += ToCp437(kWords[rng.Below(sizeof kWords / sizeof *kWords)]);
  }
  return s;
}

inline std::string EntryLine(Rng& rng) {
  std::string name;
  int n = 3 + rng.Below(6);
  for (int i = 0; i < n; ++i)
    name += static_cast<char>(rng.Below(3) ? 'A' + rng.Below(26) : '0' + rng.Below(10));
  name += '.';
  name += kExt[rng.Below(8)];
  name.resize(12, ' ');
  char tail[64];
  std::snprintf(tail, sizeof tail, "%8d %02d-%02d-%02d ", 1000 + rng.Below(4000000),
                1 + rng.Below(28), 1 + rng.Below(12), 88 + rng.Below(10));
  return name + tail + Words(rng, 20 + rng.Below(30));
}

inline std::string ContinuationLine(Rng& rng) {
  return std::string(31, ' ') + "| " + Words(rng, 15 + rng.Below(30));
}

inline std::string HeaderLine(long area) {
  const std::string bar = "\xCD\xCD\xCD\xCD\xCD\xCD";
  return bar + " " + kMarker + " " + std::to_string(area) + " : " + kTopics[area % 8] + " " + bar;
}

// Writes `lines` lines in `areas` areas of equal length after a short
// preamble; returns false when the file cannot be written.
inline bool WriteListing(const std::string& path, long lines, long areas) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  Rng rng(static_cast<uint64_t>(lines) ^ static_cast<uint64_t>(areas));
  auto put = [&](const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), f);
    std::fwrite("\r\n", 1, 2, f);
  };
  put("Liste des fichiers du serveur");
  put(std::string(60, '\xC4'));
  put("");
  long body = lines - 3;
  for (long a = 1; a <= areas; ++a) {
    put(HeaderLine(a));
    long left = body * a / areas - body * (a - 1) / areas - 1;
    while (left > 0) {
      put(EntryLine(rng));
      --left;
      int more = rng.Below(4);
      for (int i = 0; i < more && left > 0; ++i, --left) put(ContinuationLine(rng));
      if (left > 0 && rng.Below(10) == 0) {
        put("");
        --left;
      }
    }
  }
  bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

}  // namespace gen
