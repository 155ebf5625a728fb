// The catalogue of what vorlix has seen of a listing: for each entry a
// fingerprint of its (area name, entry name) pair, its size and the moment
// it was first seen, so that a later look can tell what is new. One binary
// file a listing, in the folder VXNEW of the start folder:
//
//   header (64 bytes), the listing's full path,
//   the entry records, area by area in listing order (10 bytes each: the
//     name's fingerprint, the size's bits with the "updated" mark in the top
//     bit, the index of the moment it was first seen),
//   the area table (20 bytes an area: the area name's fingerprint, its
//     entries, its header's byte offset in the listing, its newest moment),
//   the moments (4 bytes each: seconds since 1970, ascending; the first is
//     when the catalogue was first made, and what it saw then is not new).
//
// It is rebuilt whenever the listing's size, modification time or file
// changed since it was made, in the area index's own pass, and replaced
// whole under a lock shared by every vorlix of that start folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/charset.h"
#include "main/listing_search.h"

// ---------------------------------------------------------------------------
// Fingerprints and the comparison (pure)

// The fingerprint of an entry's name (columns 1 to 12) or an area's name
// (its header, trimmed as the area chooser shows it): blanks at both ends
// dropped, letter case folded through the cp437 pairs.
uint32_t NameFingerprint(std::string_view name);
// The size as the catalogue keeps it: a whole number below 2^31 - 1 as
// itself, any other size by a hash of its value; 31 bits.
uint32_t SizeBits(double size);

// NameFingerprint of an entry line's name (columns 1 to 12), read from the
// line in place.
uint32_t EntryNameFingerprint(std::string_view line);

// SizeBits of an entry line's size field (EntrySizeField), the usual
// right-aligned sizes read at once.
uint32_t SizeFieldBits(std::string_view line);

constexpr uint32_t kUpdatedMark = 0x80000000u;

// One entry as the catalogue keeps it.
struct CatalogueRecord {
  uint32_t name = 0;  // NameFingerprint of the name
  uint32_t size = 0;  // SizeBits of the size, kUpdatedMark when its size changed
  uint16_t seen = 0;  // index of the moment it was first seen (or updated)
};

// The entries seen before in one area (all the areas of that name), found by
// their name's fingerprint. A name the area held twice or more is found as
// often, in the order seen: each entry of the listing now takes one.
class SeenEntries {
 public:
  void Clear();
  void Add(const CatalogueRecord& r);
  // The first entry of that name not taken yet, now taken; nullptr if none.
  const CatalogueRecord* Take(uint32_t name);

 private:
  std::vector<CatalogueRecord> slots_;
  std::vector<uint32_t> stamp_;  // a slot is in use when its stamp is gen_
  std::vector<uint32_t> taken_;  // and taken when this stamp is gen_
  uint32_t gen_ = 1;
  std::vector<CatalogueRecord> order_;  // as added
  void Grow();
  void Place(const CatalogueRecord& r);
};

// An entry of the listing now against what was seen: the same name and
// size keep their moment and mark; another size is updated at `now`; a name
// not seen is new at `now`.
CatalogueRecord CompareEntry(SeenEntries& before, uint32_t name, uint32_t size, uint16_t now);

// ---------------------------------------------------------------------------
// The catalogue of the listing loaded last

struct CatalogueArea {
  uint32_t name = 0;     // NameFingerprint of the area's name
  uint32_t entries = 0;  // its entries (of the lines the area file keeps)
  uint64_t offset = 0;   // its header line's first byte in the listing
  uint16_t newest = 0;   // the latest moment among its entries
  uint64_t first = 0;    // its first record's index (not on file: the sum before)
};

struct Catalogue {
  int fd = -1;              // the catalogue read, or -1 when there is none
  uint64_t records_at = 0;  // byte offset of the first record
  // The area table as the file holds it (20 bytes an area, area 1 first),
  // and the first record's index of every 64th area: kept so, a listing of
  // 150000 areas costs 3 MB of memory, not 5.
  std::string table;
  std::vector<uint64_t> firsts;
  std::vector<uint32_t> moments;
  bool saved = false;        // on disk (false: a copy this run alone sees)
  std::string path;          // the listing's full host path
  std::string listing_host;  // the listing as it was opened
};

// The areas of the catalogue, and area i (from 0: area 1), i below that.
size_t AreaCount(const Catalogue& c);
CatalogueArea AreaAt(const Catalogue& c, size_t i);
// Its newest moment alone.
uint16_t AreaNewest(const Catalogue& c, size_t i);

// The first moment index that is new for a look at `since` (seconds since
// 1970, 0: never looked): moments up to `since` are not new, nor the first.
uint16_t FirstNewMoment(const Catalogue& c, uint32_t since);
// The records of area `area` (from 1); empty when the catalogue has none.
std::vector<CatalogueRecord> AreaRecords(const Catalogue& c, int32_t area);
// The entries of the whole listing first seen at `first_new` or later.
int64_t CountNewEntries(const Catalogue& c, uint16_t first_new);

// An entry new since a look, as the list of new entries shows it.
struct NewEntry {
  SearchHit hit;         // the entry as the search finds one
  bool updated = false;  // its size changed ("mis à jour")
};
// Appends the entries of area `area` (from 1) first seen at `first_new` or
// later, read from the listing at the area's header, in listing order.
void ReadNewEntries(const Catalogue& c, int32_t area, uint16_t first_new,
                    std::vector<NewEntry>& out);

// ---------------------------------------------------------------------------
// The update, in the area index's pass

// One update pass: what was seen before and the catalogue being written.
struct CataloguePass;

// Before the index reads the listing (ListingPath): opens its catalogue,
// and when the listing changed since it was made (or it has none, or it is
// damaged) takes the catalogue lock and returns the pass that rebuilds it;
// nullptr when the catalogue already describes the listing. Never raises.
CataloguePass* BeginCatalogue();
// The index's pass when the catalogue is rebuilt: reads the listing once,
// gives the trimmed header texts from index 1 (`on_header` runs at each)
// and their byte offsets in `offsets` (from index 1), and feeds every area
// and entry to the pass.
// The listing's character set is found on the way, as the index finds it.
std::vector<std::string> ReadAreaNamesCatalogued(CataloguePass& p, TextCharset& set,
                                                 std::vector<int64_t>& offsets,
                                                 void (*on_header)(void*), void* data);
// After the whole listing was read: writes the catalogue in place of the
// old one and drops the lock. Never raises.
void EndCatalogue(CataloguePass* p);
// After a failure of the index: drops the pass, the catalogue unchanged.
void AbandonCatalogue(CataloguePass* p) noexcept;

// The host path of the folder that holds the catalogues and the visits
// (VXNEW in the start folder); "" when HomeDir names no folder.
std::string NewsFolder();

// The name of that folder.
inline constexpr const char* kNewsFolder = "VXNEW";

// Tests only: called just before the pass waits for the catalogue lock, and
// just before the catalogue written takes the old one's place.
extern void (*CatalogueBeforeLock)();
extern void (*CatalogueBeforeCommit)();
