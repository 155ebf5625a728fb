// Tagging: the area block and the entry lines of the tag list file.
#pragma once

#include <functional>
#include <string>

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
