// The tag list file "tagList" is opened, appended to and closed for every
// tag, so it is complete on disk after each one.
#include "main/taglist.h"

#include <string>
#include <vector>

#include "common/dos/textfile.h"
#include "common/numtext.h"
#include "common/term/console.h"
#include "main/entry_tables.h"
#include "main/state.h"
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
  Con().Beep(2);
  std::vector<std::string> lines;
  bool new_block = V.TagState <= 0;
  if (new_block) lines = {"", "> " + AreaText(area)};
  std::string time;
  float rate = 0;
  TransferTimeText(entry, time, rate);
  lines.push_back("  " + EntryName(entry) + " " + NumTextD(EntrySize(entry)) + " soit " + time +
                  " /" + NumText(rate) + " CPS");
  AppendLines(lines);
  // Only a block that is on disk counts as written.
  if (new_block) V.TagState = 1;
}
