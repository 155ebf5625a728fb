// The program-wide state of vorlix: one record, every routine reads and
// writes it directly. Every variable holds 0 or the empty text until the
// start-up fills it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/charset.h"
#include "common/dos/textfile.h"
#include "common/user_state.h"
#include "main/catalogue.h"

struct VorlixState : UserState {
  // Site configuration ("vorlix.cfg").
  std::string AreaMarker;
  int16_t LineStart = 0;
  int16_t LineLength = 0;
  int16_t DoorMode = 0;
  std::string ListingPath;
  // The folders holding the listing's files for the door's downloads, as
  // written in DOSSIERS_FICHIERS (DOS paths or host paths).
  std::vector<std::string> FileFolders;

  // Key codes: scan codes of the extended keys, set once at start.
  int16_t KeyDown = 0, KeyUp = 0, KeyPageUp = 0, KeyPageDown = 0;

  // The start folder, "C:\BBS".
  std::string HomeDir;

  // Listing tables; index 0 is never used.
  std::vector<std::string> AreaNames;
  float AreaCount = 0;
  int32_t AreaCountInt = 0;  // wide enough for any listing
  // The set the listing is written in, found by its index (or forced by
  // VORLIX_LISTING_CHARSET); the extraction and the search read it so.
  TextCharset ListingCharset = TextCharset::kCp437;
  // Where reading starts to meet each area's header (from index 1): its
  // line, or the start of the run of lines it was decoded in, 8 bytes an
  // area. Valid while the listing is the one the index read (IndexedPath,
  // IndexedStamp); an extraction then starts there instead of at the top.
  std::vector<int64_t> AreaOffsets;
  std::string IndexedPath;
  FileStamp IndexedStamp;
  float CurrentArea = 0;
  // The area ExtractArea read last: the one the entry tables and TagState
  // describe (inside the chooser CurrentArea follows the highlighted row).
  float ExtractedArea = 0;
  std::vector<std::string> EntryNames;
  std::vector<double> EntrySizes;
  float EntryCount = 0;
  int32_t EntryCountInt = 0;
  int16_t TagState = 0;

  // The lines of the current entry for the detail box (1 to 50).
  std::array<std::string, 51> DetailLines;

  // What is new ("Nouveautés"): on only in the program itself, so that
  // tests of other screens leave no catalogue behind. The catalogue of the
  // listing loaded last, the moment of the user's last look at it (0:
  // none), the notice the last row shows next and the one that follows it
  // (what is new first, then why it is not kept).
  bool NewsOn = false;
  Catalogue ListingCatalogue;
  uint32_t LastLook = 0;
  bool LastLookIsVisit = false;  // door mode: the caller's own last visit
  std::string NewsNotice;
  std::string NewsNoticeNext;
  bool NewsUnsavedTold = false;  // the start folder's refusal is told once

  // The error trap serves one failure a run.
  bool TrapArmed = false;

  // The working files of this run: the area file and the tag list file,
  // "TMP.003" and "TAGLIST.003" when a node number is given.
  std::string AreaFileName = "tmp";
  std::string TagListName = "tagList";
};

extern VorlixState V;

// The area file (AreaFileName) in HomeDir.
std::string AreaFilePath();
