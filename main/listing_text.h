// The lines of the listing ListingPath as cp437 cells, whatever character
// set it is written in: the index and the extraction read it through here,
// so that the header, entry and column rules look at the characters the
// listing's author wrote. A cp437 listing is read as it always was.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "common/charset.h"
#include "common/dos/textfile.h"

struct ListingText {
  TextFile in;
  TextCharset set = TextCharset::kCp437;  // the set the lines are read in
  bool guessing = false;                  // the set is found from the bytes as they are read
  CharsetGuess guess;
  bool reread = false;   // text read as UTF-8 proved cp437: read again from the start
  std::string cells;     // the run's cells, when they differ from its bytes
  std::string_view run;  // what the current run has not yet given
  off_t run_offset = 0;  // where the current run starts in the file
  // Where reading can start again to meet the header read last: its line,
  // or the start of the run it was decoded in.
  off_t header_offset = 0;
  // A run of UTF-8 whose characters all have cells of their own is looked
  // through for headers as it stands, for the marker's UTF-8 form; only
  // the lines given are decoded.
  RunForm form = RunForm::kBytes;
  std::string marker_utf8;
  std::string line;  // the cells of the line given last, from such a run
};

// Opens ListingPath in `set`; with `guess`, the set is found while reading
// (UTF-8 or cp437) and the lines are read in the set found so far.
void OpenListingText(ListingText& t, TextCharset set, bool guess = false);

// The next line; false at the end (or when the guess asks for a reread).
bool NextListingLine(ListingText& t, std::string_view& line);

// Skips to the next header line (IsHeaderLine, in what is kept of a line);
// false at the end. Sets header_offset.
bool NextListingHeader(ListingText& t, std::string_view& line);

// The set the listing was read in: the guess, once all of it is read.
TextCharset ListingTextCharset(const ListingText& t);

// One raw line of the listing ListingPath as cp437 cells, in the set its
// index found (ListingCharset).
std::string ListingLine(std::string_view raw);
