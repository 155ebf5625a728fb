// The tag list file "tagList" is opened, appended to and closed for every
// tag, so it is complete on disk after each one.
#include "main/taglist.h"

#include <string>
#include <vector>

#include "common/dos/textfile.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "common/term/console.h"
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
