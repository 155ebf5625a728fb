// The tag list file "tagList" is opened, appended to and closed for every
// line, so it is complete on disk after each tag.
#include "main/taglist.h"

#include <string>

#include "common/dos/textfile.h"
#include "common/numtext.h"
#include "common/term/console.h"
#include "main/entry_tables.h"
#include "main/state.h"
#include "main/transfer.h"

namespace {

void AppendLines(std::initializer_list<std::string> lines) {
  TextFile tags = TextFile::Open("tagList", FileMode::Append);
  for (const std::string& l : lines) tags.WriteLine(l);
  tags.Close();
}

}  // namespace

void TagEntry(float area, float entry) {
  // An area without entries has nothing to tag: a line for an empty name
  // would only be noise in the user's list.
  if (entry < 1) return;
  Con().Beep(2);
  if (V.TagState <= 0) {
    V.TagState = 1;
    AppendLines({"", "> " + AreaText(area)});
  }
  std::string time;
  float rate = 0;
  TransferTimeText(entry, time, rate);
  AppendLines({"  " + EntryName(entry) + " " + NumTextD(EntrySize(entry)) + " soit " + time + " /" +
               NumText(rate) + " CPS"});
}
