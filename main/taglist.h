// Tagging: the area block and the entry lines of the tag list file.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Beeps and appends the entry's line, after an area block when the file has
// none yet for the area extracted last.
void TagEntry(float area, float entry);

// The same for an entry of any area, named and sized by the caller: beeps
// and appends the area block (when `block`) and the entry line, as one
// write.
void TagNamedEntry(const std::string& area_text, const std::string& name, double size, bool block);

// Runs a tag; when its write fails (a full disk, a quota) the system error
// box says so and the user goes on where they were: the file keeps what it
// had, whole, and the next tag writes its area block again. False then.
bool TagOrShowError(const std::function<void()>& tag);

// One tagged file as the tag list holds it: the entry's name (blanks
// trimmed) and its size. Tagged twice, it is one file.
struct TaggedFile {
  std::string name;
  double size = 0;
  bool operator==(const TaggedFile&) const = default;
};

// The file of an entry line of the tag list ("  NAME  999 soit  1s / 2400
// CPS"); false for every other line (headers, listing and area blocks).
bool ParseTagLine(const std::string& line, TaggedFile& file);

// The tagged files of the tag list file, each once, in the order of their
// first tag.
std::vector<TaggedFile> ReadTaggedFiles();

// Rewrites the tag list file whole without the entry lines of `gone`, and
// without the area blocks that are left with no entry; the next tag writes
// its area block again when the current one went.
void RemoveFromTagList(const std::vector<TaggedFile>& gone);
