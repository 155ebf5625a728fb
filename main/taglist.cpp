// The tag list file "tagList" is opened, appended to and closed for every
// tag, so it is complete on disk after each one.
#include "main/taglist.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/textfile.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "common/term/console.h"
#include "common/text.h"
#include "main/entry_tables.h"
#include "main/state.h"
#include "main/toolkit.h"
#include "main/transfer.h"

namespace {

// One opening of the file for all the lines of one tag: on a failure (a
// full disk) none of them stays, so the file never holds a cut line nor an
// area block without its entry.
void AppendLines(const std::vector<std::string>& lines) {
  TextFile tags = TextFile::Open(V.TagListName, FileMode::Append);
  for (const std::string& l : lines) tags.WriteLine(l);
  tags.Close();
}

}  // namespace

void TagEntry(float area, float entry) {
  // An area without entries has nothing to tag: a line for an empty name
  // would only be noise in the user's list.
  if (entry < 1) return;
  bool new_block = V.TagState <= 0;
  TagNamedEntry(AreaText(area), EntryName(entry), EntrySize(entry), new_block);
  // Only a block that is on disk counts as written.
  if (new_block) V.TagState = 1;
}

void TagNamedEntry(const std::string& area_text, const std::string& name, double size, bool block) {
  Con().Beep(2);
  std::vector<std::string> lines;
  if (block) lines = {"", "> " + area_text};
  std::string time;
  float rate = 0;
  TransferTimeOfSize(size, time, rate);
  lines.push_back("  " + name + " " + NumTextD(size) + " soit " + time + " /" + NumText(rate) +
                  " CPS");
  AppendLines(lines);
}

bool TagOrShowError(const std::function<void()>& tag) {
  try {
    tag();
    return true;
  } catch (const RunError&) {
    ShowSystemErrorBox();
    return false;
  }
}

namespace {

bool StartsWith(const std::string& s, std::string_view head) {
  return s.compare(0, head.size(), head) == 0;
}

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool Gone(const std::vector<TaggedFile>& gone, const std::string& line) {
  TaggedFile f;
  return ParseTagLine(line, f) && std::find(gone.begin(), gone.end(), f) != gone.end();
}

bool IsAreaBlock(const std::vector<std::string>& lines, size_t i) {
  return lines[i].empty() && i + 1 < lines.size() && StartsWith(lines[i + 1], "> ");
}

}  // namespace

bool ParseTagLine(const std::string& line, TaggedFile& file) {
  if (!StartsWith(line, "  ") || !EndsWith(line, " CPS")) return false;
  size_t soit = line.find(" soit ", 2);
  if (soit == std::string::npos) return false;
  // The name, its blanks, then the size's number text, which holds no blank
  // after its sign place.
  std::string before = line.substr(2, soit - 2);
  size_t cut = before.find_last_of(' ');
  if (cut == std::string::npos || cut + 1 >= before.size()) return false;
  char first = before[cut + 1];
  if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '.' || first == '-'))
    return false;
  std::string name = TrimBlanks(before.substr(0, cut));
  if (name.empty()) return false;
  file.name = name;
  file.size = ReadNumber(before.substr(cut));
  return true;
}

std::vector<TaggedFile> ReadTaggedFiles() {
  std::vector<TaggedFile> files;
  TextFile tags = TextFile::Open(V.TagListName, FileMode::Input);
  while (!tags.Eof()) {
    TaggedFile f;
    if (ParseTagLine(tags.ReadLine(), f) && std::find(files.begin(), files.end(), f) == files.end())
      files.push_back(f);
  }
  tags.Close();
  return files;
}

void RemoveFromTagList(const std::vector<TaggedFile>& gone) {
  std::vector<std::string> lines;
  TextFile in = TextFile::Open(V.TagListName, FileMode::Input);
  while (!in.Eof()) lines.push_back(in.ReadLine());
  in.Close();
  std::vector<std::string> out;
  bool last_block_kept = true;
  for (size_t i = 0; i < lines.size();) {
    if (!IsAreaBlock(lines, i)) {
      if (!Gone(gone, lines[i])) out.push_back(lines[i]);
      ++i;
      continue;
    }
    // An area block runs to the next empty line.
    std::vector<std::string> kept;
    bool has_entry = false;
    size_t j = i + 2;
    for (; j < lines.size() && !lines[j].empty(); ++j) {
      if (Gone(gone, lines[j])) continue;
      TaggedFile f;
      has_entry = has_entry || ParseTagLine(lines[j], f);
      kept.push_back(lines[j]);
    }
    if (has_entry) out.insert(out.end(), {lines[i], lines[i + 1]});
    out.insert(out.end(), kept.begin(), kept.end());
    last_block_kept = has_entry;
    i = j;
  }
  TextFile f = TextFile::Open(V.TagListName, FileMode::Replace);
  for (const std::string& l : out) f.WriteLine(l);
  f.Close();
  // TagState 1 says the last block is the current area's: gone, the next
  // tag writes it anew.
  if (!last_block_kept && V.TagState == 1) V.TagState = 0;
}
