// The catalogue of a listing: the fingerprints, the comparison, the file
// and its update in the area index's pass.
//
// The update streams: the new catalogue is written as the listing is read,
// and of the old one only the area table stays in memory; the records of
// an area are read when the pass reaches an area of that name.
#include "main/catalogue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "common/charset.h"
#include "common/cp437.h"
#include "common/dos/dosfs.h"
#include "common/dos/replace.h"
#include "common/dos/text_search.h"
#include "common/dos/textfile.h"
#include "common/errors.h"
#include "main/listing.h"
#include "main/state.h"

void (*CatalogueBeforeLock)() = nullptr;
void (*CatalogueBeforeCommit)() = nullptr;

// ---------------------------------------------------------------------------
// Fingerprints and the comparison

namespace {

uint64_t Mix(uint64_t h) {
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  h *= 0x94D049BB133111EBull;
  return h ^ (h >> 32);
}

}  // namespace

namespace {

// The case-folding table, read once: the pass folds every name's bytes.
struct FoldBytes {
  unsigned char b[256];
  FoldBytes() {
    for (int i = 0; i < 256; ++i) b[i] = FoldCase(static_cast<unsigned char>(i));
  }
};
const FoldBytes& Folds() {
  static const FoldBytes f;
  return f;
}

// Eight bytes folded (a little-endian word of them): ASCII ones all at
// once, A to Z made small as the table does; others through the table.
uint64_t FoldWord(uint64_t w, const unsigned char* fold) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  if ((w & kHigh) == 0) {
    uint64_t at_least_a = w + (0x80 - 'A') * kOnes;
    uint64_t above_z = w + (0x7F - 'Z') * kOnes;
    return w | (((at_least_a & ~above_z) & kHigh) >> 2);
  }
  uint64_t out = 0;
  for (int k = 0; k < 8; ++k) out |= static_cast<uint64_t>(fold[(w >> (8 * k)) & 0xFF]) << (8 * k);
  return out;
}

}  // namespace

namespace {

constexpr uint64_t kNameSeed = 0xCBF29CE484222325ull;

// The bytes [i, b) of a name, at most eight, as a little-endian word.
uint64_t WordAt(const char* p, size_t i, size_t b) {
  uint64_t w = 0;
  if (b - i >= 8) {
    std::memcpy(&w, p + i, 8);
  } else {
    for (size_t k = i; k < b; ++k)
      w |= static_cast<uint64_t>(static_cast<unsigned char>(p[k])) << (8 * (k - i));
  }
  return w;
}

// For each of the eight bytes of w, its top bit when the byte is not a
// blank.
uint64_t NonBlankBytes(uint64_t w) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
  uint64_t x = w ^ 0x2020202020202020ull;
  return (((x & kLow7) + kLow7) | x) & kHigh;
}

// The fingerprint of an entry line's name, read from the line in place
// when the line is long enough (as it is but for the shortest): the same
// words as NameFingerprint's, without a branch on the name's length (the
// lengths vary from line to line, and a guessed branch costs more than the
// words). Inline: the pass takes one for every entry of a listing.
inline uint32_t EntryName(std::string_view line) {
  if (line.size() < 16 || line[0] == ' ') return NameFingerprint(line.substr(0, 12));
  uint64_t w0, w1;
  std::memcpy(&w0, line.data(), 8);
  std::memcpy(&w1, line.data() + 8, 8);
  // The name's length: to its last byte that is not a blank (columns 9 to
  // 12 are the first four bytes of w1); w0's first byte is not one.
  uint64_t t0 = NonBlankBytes(w0), t1 = NonBlankBytes(w1) & 0x80808080u;
  size_t b0 = static_cast<size_t>(63 - __builtin_clzll(t0)) / 8 + 1;
  size_t b1 = static_cast<size_t>(63 - __builtin_clzll(t1 | 1)) / 8 + 9;
  size_t b = t1 != 0 ? b1 : b0;
  const unsigned char* fold = Folds().b;
  uint64_t m0 = ~uint64_t{0} >> (64 - 8 * std::min<size_t>(b, 8));
  uint64_t m1 = ~uint64_t{0} >> (64 - 8 * (std::max<size_t>(b, 9) - 8));
  uint64_t h = Mix(kNameSeed ^ b ^ FoldWord(w0 & m0, fold));
  uint64_t h2 = Mix(h ^ FoldWord(w1 & m1, fold));
  return static_cast<uint32_t>(b > 8 ? h2 : h);
}

}  // namespace

uint32_t EntryNameFingerprint(std::string_view line) {
  return EntryName(line);
}

uint32_t NameFingerprint(std::string_view name) {
  size_t a = 0, b = name.size();
  while (a < b && name[a] == ' ') ++a;
  while (b > a && name[b - 1] == ' ') --b;
  // The folded bytes eight at a time, each word mixed in.
  const unsigned char* fold = Folds().b;
  uint64_t h = kNameSeed ^ (b - a);
  for (size_t i = a; i < b; i += 8) h = Mix(h ^ FoldWord(WordAt(name.data(), i, b), fold));
  return static_cast<uint32_t>(h);
}

uint32_t SizeBits(double size) {
  if (size >= 0 && size < 2147483647.0 && size == std::floor(size))
    return static_cast<uint32_t>(size);
  uint64_t bits;
  std::memcpy(&bits, &size, sizeof bits);
  return static_cast<uint32_t>(Mix(bits)) & ~kUpdatedMark;
}

void SeenEntries::Clear() {
  ++gen_;
  order_.clear();
  if (gen_ == 0) {  // the stamps wrapped: none may look current
    std::fill(stamp_.begin(), stamp_.end(), 0);
    std::fill(taken_.begin(), taken_.end(), 0);
    gen_ = 1;
  }
}

// Twice the room, the entries put back in the order they came, so a name
// held twice is still found in that order.
void SeenEntries::Grow() {
  size_t cap = std::max<size_t>(64, slots_.size() * 2);
  slots_.assign(cap, CatalogueRecord{});
  stamp_.assign(cap, 0);
  taken_.assign(cap, 0);
  gen_ = 1;
  for (const CatalogueRecord& r : order_) Place(r);
}

void SeenEntries::Place(const CatalogueRecord& r) {
  size_t mask = slots_.size() - 1;
  size_t i = r.name & mask;  // a fingerprint is spread already
  while (stamp_[i] == gen_) i = (i + 1) & mask;
  stamp_[i] = gen_;
  slots_[i] = r;
}

void SeenEntries::Add(const CatalogueRecord& r) {
  order_.push_back(r);
  if (order_.size() * 2 > slots_.size()) {
    Grow();
  } else {
    Place(r);
  }
}

const CatalogueRecord* SeenEntries::Take(uint32_t name) {
  if (order_.empty()) return nullptr;
  size_t mask = slots_.size() - 1;
  for (size_t i = name & mask; stamp_[i] == gen_; i = (i + 1) & mask) {
    if (slots_[i].name != name || taken_[i] == gen_) continue;
    taken_[i] = gen_;
    return &slots_[i];
  }
  return nullptr;
}

CatalogueRecord CompareEntry(SeenEntries& before, uint32_t name, uint32_t size, uint16_t now) {
  const CatalogueRecord* old = before.Take(name);
  if (old == nullptr) return CatalogueRecord{name, size, now};
  if ((old->size & ~kUpdatedMark) == size) return *old;
  return CatalogueRecord{name, size | kUpdatedMark, now};
}

// ---------------------------------------------------------------------------
// The file

namespace {

constexpr char kMagic[8] = {'V', 'X', 'N', 'O', 'U', 'V', '1', '\x1a'};
constexpr size_t kHeadBytes = 64, kRecordBytes = 10, kAreaBytes = 20;
constexpr uint16_t kMaxMoments = 65535;
constexpr size_t kWriteChunk = 1 << 16;
constexpr uint32_t kWindowRecords = 1 << 13;

// What says that a catalogue still describes the listing.
struct ListingStamp {
  uint64_t size = 0;
  int64_t mtime = 0;  // nanoseconds
  uint64_t file = 0;  // inode and device, mixed
  bool operator==(const ListingStamp&) const = default;
};

struct Head {
  ListingStamp stamp;
  uint32_t areas = 0;
  uint32_t moments = 0;
  uint64_t entries = 0;
  uint32_t path_len = 0;
  uint64_t check = 0;
};

template <typename T>
void Put(char* at, T v) {
  std::memcpy(at, &v, sizeof v);
}
template <typename T>
T Get(const char* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

void EncodeHead(const Head& h, char* b) {
  std::memset(b, 0, kHeadBytes);
  std::memcpy(b, kMagic, 8);
  Put(b + 8, h.stamp.size);
  Put(b + 16, h.stamp.mtime);
  Put(b + 24, h.stamp.file);
  Put(b + 32, h.areas);
  Put(b + 36, h.moments);
  Put(b + 40, h.entries);
  Put(b + 48, h.path_len);
  Put(b + 56, h.check);
}

bool DecodeHead(const char* b, Head& h) {
  if (std::memcmp(b, kMagic, 8) != 0) return false;
  h.stamp.size = Get<uint64_t>(b + 8);
  h.stamp.mtime = Get<int64_t>(b + 16);
  h.stamp.file = Get<uint64_t>(b + 24);
  h.areas = Get<uint32_t>(b + 32);
  h.moments = Get<uint32_t>(b + 36);
  h.entries = Get<uint64_t>(b + 40);
  h.path_len = Get<uint32_t>(b + 48);
  h.check = Get<uint64_t>(b + 56);
  return true;
}

void EncodeRecord(const CatalogueRecord& r, char* b) {
  Put(b, r.name);
  Put(b + 4, r.size);
  Put(b + 8, r.seen);
}

CatalogueRecord DecodeRecord(const char* b) {
  return CatalogueRecord{Get<uint32_t>(b), Get<uint32_t>(b + 4), Get<uint16_t>(b + 8)};
}

// The check of the header, the path, the area table and the moments: a
// plain running hash, enough to tell a damaged or foreign file.
struct Check {
  uint64_t h = 0x6A09E667F3BCC908ull;
  void Add(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 0x100000001B3ull;
  }
  uint64_t Value() const { return Mix(h); }
};

bool ReadAt(int fd, char* buf, size_t n, uint64_t at) {
  while (n > 0) {
    ssize_t got = ::pread(fd, buf, n, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buf += got;
    n -= static_cast<size_t>(got);
    at += static_cast<uint64_t>(got);
  }
  return true;
}

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

bool StampOf(const std::string& host, ListingStamp& s) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return false;
  s.size = static_cast<uint64_t>(st.st_size);
  s.mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.file = Mix(static_cast<uint64_t>(st.st_ino) ^ (static_cast<uint64_t>(st.st_dev) << 40));
  return true;
}

// The first record of every kFirstEvery-th area, from the table; the sum
// of all the areas' entries.
constexpr size_t kFirstEvery = 64;
uint64_t IndexFirsts(Catalogue& c) {
  size_t n = c.table.size() / kAreaBytes;
  c.firsts.assign((n + kFirstEvery - 1) / kFirstEvery, 0);
  uint64_t first = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i % kFirstEvery == 0) c.firsts[i / kFirstEvery] = first;
    first += Get<uint32_t>(c.table.data() + i * kAreaBytes + 4);
  }
  return first;
}

void EncodeArea(const CatalogueArea& a, char* b) {
  std::memset(b, 0, kAreaBytes);
  Put(b, a.name);
  Put(b + 4, a.entries);
  Put(b + 8, a.offset);
  Put(b + 16, a.newest);
}

// What reading a catalogue found.
enum class Found { kNone, kGood, kDamaged };

// Reads the catalogue open on fd for the listing `path`: the header, the
// area table and the moments, every count checked against the file's size
// and the check (the records are checked as they are read).
Found ReadCatalogue(int fd, const std::string& path, Catalogue& c, Head& h) {
  char b[kHeadBytes];
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return Found::kDamaged;
  uint64_t file_size = static_cast<uint64_t>(st.st_size);
  if (file_size < kHeadBytes || !ReadAt(fd, b, kHeadBytes, 0) || !DecodeHead(b, h))
    return Found::kDamaged;
  if (h.moments == 0 || h.moments > kMaxMoments || h.path_len != path.size())
    return Found::kDamaged;
  uint64_t records_at = kHeadBytes + h.path_len;
  uint64_t table_at = records_at + h.entries * kRecordBytes;
  uint64_t moments_at = table_at + uint64_t{h.areas} * kAreaBytes;
  if (h.entries > file_size || moments_at + uint64_t{h.moments} * 4 != file_size)
    return Found::kDamaged;
  std::string own(path.size(), '\0');
  c.table.assign(moments_at - table_at, '\0');
  std::string moments(file_size - moments_at, '\0');
  if (!ReadAt(fd, own.data(), own.size(), kHeadBytes) ||
      !ReadAt(fd, c.table.data(), c.table.size(), table_at) ||
      !ReadAt(fd, moments.data(), moments.size(), moments_at))
    return Found::kDamaged;
  if (own != path) return Found::kDamaged;  // another listing's
  Check check;
  Put<uint64_t>(b + 56, 0);
  check.Add(b, kHeadBytes);
  check.Add(own.data(), own.size());
  check.Add(c.table.data(), c.table.size());
  check.Add(moments.data(), moments.size());
  if (check.Value() != h.check) return Found::kDamaged;

  for (uint32_t i = 0; i < h.areas; ++i)
    if (AreaNewest(c, i) >= h.moments) return Found::kDamaged;
  if (IndexFirsts(c) != h.entries) return Found::kDamaged;
  c.moments.assign(h.moments, 0);
  for (uint32_t i = 0; i < h.moments; ++i) {
    c.moments[i] = Get<uint32_t>(moments.data() + size_t{i} * 4);
    if (i > 0 && c.moments[i] <= c.moments[i - 1]) return Found::kDamaged;
  }
  c.records_at = records_at;
  return Found::kGood;
}

std::string Hex8(uint32_t v) {
  char b[9];
  std::snprintf(b, sizeof b, "%08X", v);
  return b;
}

// The listing's full host path, as the catalogue is keyed.
std::string ListingFullPath() {
  std::string host = dos::ResolveExisting(V.ListingPath);
  char real[PATH_MAX];
  if (::realpath(host.c_str(), real) != nullptr) return real;
  return host;
}

void CloseCatalogue(Catalogue& c) {
  if (c.fd >= 0) ::close(c.fd);
  c = Catalogue{};
}

// The catalogue lock of the start folder: held alone while a catalogue is
// rebuilt, shared by those who wait for that to end.
int OpenLock(const std::string& folder) {
  std::string name = folder + "/CATALOG.LCK";
  return ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool Flock(int fd, int how) {
  while (::flock(fd, how) != 0)
    if (errno != EINTR) return false;
  return true;
}

void DropLock(int& fd) {
  if (fd >= 0) ::close(fd);  // closing drops the flock
  fd = -1;
}

// A file of the news folder that cannot be read is kept aside under the
// same name with the extension .BAD, and the notice says so once.
void SetAside(const std::string& host, const std::string& what) {
  std::string bad = host.substr(0, host.rfind('.')) + ".BAD";
  if (::rename(host.c_str(), bad.c_str()) != 0) ::unlink(host.c_str());
  V.NewsNotice = what;
}

const std::string kUnreadable =
    "Catalogue des nouveautés illisible : refait, rien de nouveau cette fois"_cp;

// A private file for a catalogue that cannot be saved: unlinked at once,
// so it goes with the process.
int PrivateFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/vorlix-cat.XXXXXX";
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

uint32_t Now() {
  return static_cast<uint32_t>(std::time(nullptr));
}

}  // namespace

std::string NewsFolder() {
  if (V.HomeDir.empty()) return "";
  try {
    return dos::ResolveFolder(V.HomeDir) + "/" + kNewsFolder;
  } catch (const RunError&) {
    return "";
  }
}

size_t AreaCount(const Catalogue& c) {
  return c.table.size() / kAreaBytes;
}

uint16_t AreaNewest(const Catalogue& c, size_t i) {
  return Get<uint16_t>(c.table.data() + i * kAreaBytes + 16);
}

CatalogueArea AreaAt(const Catalogue& c, size_t i) {
  const char* t = c.table.data() + i * kAreaBytes;
  CatalogueArea a;
  a.name = Get<uint32_t>(t);
  a.entries = Get<uint32_t>(t + 4);
  a.offset = Get<uint64_t>(t + 8);
  a.newest = Get<uint16_t>(t + 16);
  a.first = c.firsts[i / kFirstEvery];
  for (size_t j = i - i % kFirstEvery; j < i; ++j)
    a.first += Get<uint32_t>(c.table.data() + j * kAreaBytes + 4);
  return a;
}

uint16_t FirstNewMoment(const Catalogue& c, uint32_t since) {
  auto at = std::upper_bound(c.moments.begin(), c.moments.end(), since);
  size_t k = static_cast<size_t>(at - c.moments.begin());
  return static_cast<uint16_t>(std::max<size_t>(k, 1));
}

std::vector<CatalogueRecord> AreaRecords(const Catalogue& c, int32_t area) {
  std::vector<CatalogueRecord> out;
  if (c.fd < 0 || area < 1 || static_cast<size_t>(area) > AreaCount(c)) return out;
  const CatalogueArea a = AreaAt(c, static_cast<size_t>(area - 1));
  std::vector<char> buf(size_t{a.entries} * kRecordBytes);
  if (!ReadAt(c.fd, buf.data(), buf.size(), c.records_at + a.first * kRecordBytes)) return out;
  out.reserve(a.entries);
  for (uint32_t i = 0; i < a.entries; ++i)
    out.push_back(DecodeRecord(buf.data() + i * kRecordBytes));
  return out;
}

int64_t CountNewEntries(const Catalogue& c, uint16_t first_new) {
  int64_t n = 0;
  for (size_t i = 0; i < AreaCount(c); ++i) {
    if (AreaNewest(c, i) < first_new) continue;
    for (const CatalogueRecord& r : AreaRecords(c, static_cast<int32_t>(i + 1)))
      if (r.seen >= first_new) ++n;
  }
  return n;
}

namespace {

constexpr size_t kLineKept = 1024;  // of a description, what the list may show

// Reads a listing's lines from a byte offset, a chunk at a time; a Ctrl-Z
// ends the file as it does for the text files. Of a long line only its
// first TextFile::kMaxLine bytes are kept, as the index reads it: a header
// whose marker comes far along its line is still the header.
class LinesFrom {
 public:
  LinesFrom(int fd, uint64_t at) : fd_(fd), at_(at) {}
  bool Next(std::string& line) {
    line.clear();
    for (;;) {
      if (pos_ == len_ && !Fill()) return !line.empty();
      while (pos_ < len_) {
        char ch = buf_[pos_++];
        if (ch == '\x1a') {
          end_ = true;
          len_ = pos_ = 0;
          return true;
        }
        if (ch == '\n' || ch == '\r') {
          if (ch == '\r' && (pos_ < len_ || Fill()) && buf_[pos_] == '\n') ++pos_;
          return true;
        }
        if (line.size() < TextFile::kMaxLine) line += ch;
      }
    }
  }

 private:
  bool Fill() {
    if (end_) return false;
    ssize_t n;
    do {
      n = ::pread(fd_, buf_, sizeof buf_, static_cast<off_t>(at_));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      end_ = true;
      return false;
    }
    at_ += static_cast<uint64_t>(n);
    len_ = static_cast<size_t>(n);
    pos_ = 0;
    return true;
  }
  int fd_;
  uint64_t at_;
  char buf_[1 << 14];
  size_t len_ = 0, pos_ = 0;
  bool end_ = false;
};

NewEntry EntryOf(int32_t area, int32_t entry, std::string_view line, bool updated) {
  NewEntry e;
  e.hit.area = area;
  e.hit.entry = entry;
  e.hit.name = std::string(line.substr(0, 12));
  e.hit.size = EntrySizeField(line);
  e.updated = updated;
  if (line.size() > 20) {
    line.remove_prefix(20);
    size_t a = line.find_first_not_of(' ');
    if (a != std::string_view::npos) e.hit.description = std::string(line.substr(a, kLineKept));
  }
  return e;
}

}  // namespace

void ReadNewEntries(const Catalogue& c, int32_t area, uint16_t first_new,
                    std::vector<NewEntry>& out) {
  if (c.fd < 0 || area < 1 || static_cast<size_t>(area) > AreaCount(c)) return;
  const CatalogueArea a = AreaAt(c, static_cast<size_t>(area - 1));
  if (a.newest < first_new) return;
  std::vector<CatalogueRecord> records = AreaRecords(c, area);
  int fd = ::open(c.listing_host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  LinesFrom in(fd, a.offset);
  std::string line;
  // The header first: where it is not one, the listing changed since.
  // The lines as cells, as the index read them.
  auto next = [&](std::string& l) {
    if (!in.Next(l)) return false;
    if (V.ListingCharset != TextCharset::kCp437) l = DecodeLine(l, V.ListingCharset);
    return true;
  };
  if (next(line) && IsHeaderLine(line)) {
    size_t k = 0;
    for (long n = 1; k < records.size() && next(line); ++n) {
      if (IsHeaderLine(line) || n > kAreaLineLimit) break;
      if (!IsEntryLine(line)) continue;
      const CatalogueRecord& r = records[k++];
      if (r.seen >= first_new)
        out.push_back(EntryOf(area, static_cast<int32_t>(k), line, (r.size & kUpdatedMark) != 0));
    }
  }
  ::close(fd);
}

// ---------------------------------------------------------------------------
// The update

struct CataloguePass {
  std::string folder;   // the news folder, "" when it cannot be made
  std::string target;   // the catalogue's host path
  std::string path;     // the listing's full path
  std::string listing;  // its host path
  ListingStamp stamp;   // the listing when the pass began
  int lock = -1;
  // What was seen before: the old catalogue, its areas by name.
  Catalogue old;
  // The old areas by name: (name, index) pairs in order, 8 bytes an area;
  // which old areas have a name of their own; the old area after the one
  // the last area matched (areas mostly keep their order, so it is looked
  // at before the pairs are searched).
  std::vector<std::pair<uint32_t, uint32_t>> old_areas;
  std::vector<bool> old_alone;
  size_t next_old = 0;
  uint64_t old_entries = 0;
  std::vector<char> window;  // old records [window_first, + window_count)
  uint64_t window_first = 0;
  uint32_t window_count = 0;
  bool shift = false;    // the moments are full: the oldest but one goes
  bool old_bad = false;  // a record of the old catalogue names no moment
  SeenEntries seen;
  // The one old area of the current area's name, compared entry by entry
  // while the two agree (most areas do not change); at the first entry
  // that differs its records go into `seen` and are looked up by name.
  const char* seq = nullptr;
  uint32_t seq_count = 0, seq_pos = 0;
  bool by_name = true;
  // The catalogue written.
  dos::Replacement out;
  int fd = -1;
  std::string buf;         // the header and path, or the moments, not written yet
  std::vector<char> recs;  // the records not written yet (after buf)
  size_t recs_len = 0;
  std::string table;   // the areas read, as the file holds them
  CatalogueArea area;  // the area being read (in_area)
  uint32_t areas = 0;  // in the table
  std::vector<uint32_t> moments;
  uint16_t now = 0;  // the moment of this pass
  bool now_used = false;
  uint64_t entries = 0;
  bool failed = false;
  // The area being read.
  bool in_area = false;
  long lines = 0;
  bool past_limit = false;
};

namespace {

void PassArea(CataloguePass& p, std::string_view area_name, uint64_t offset);
void PassLine(CataloguePass& p, std::string_view line);
void PassEntry(CataloguePass& p, std::string_view line);

void Flush(CataloguePass& p) {
  if (!p.failed && !WriteAll(p.fd, p.buf.data(), p.buf.size())) p.failed = true;
  if (!p.failed && !WriteAll(p.fd, p.recs.data(), p.recs_len)) p.failed = true;
  p.buf.clear();
  p.recs_len = 0;
}

void FinishArea(CataloguePass& p) {
  if (!p.in_area) return;
  p.in_area = false;
  char b[kAreaBytes];
  EncodeArea(p.area, b);
  p.table.append(b, kAreaBytes);
  ++p.areas;
}

// SizeBits of the size field, with the usual case read at once: blanks
// and at most eight digits (which the number reading takes as one whole
// number, the blanks skipped).
// Right-aligned sizes read eight bytes at once: blanks then digits (the
// blanks then count as leading zeros); 0xFFFFFFFF for any other field.
uint32_t AlignedDigits(const char* field) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  uint64_t w;
  std::memcpy(&w, field, 8);
  if (w & kHigh) return 0xFFFFFFFFu;
  uint64_t digit = ((w + (0x80 - '0') * kOnes) & ~(w + (0x7F - '9') * kOnes)) & kHigh;
  uint64_t blank = ~((w ^ (' ' * kOnes)) + 0x7F * kOnes) & kHigh;
  if ((digit | blank) != kHigh) return 0xFFFFFFFFu;
  // The digits from the lowest digit byte on, the blanks all before it.
  if (digit != 0 && digit != (kHigh & (~0ull << (__builtin_ctzll(digit) & ~7)))) return 0xFFFFFFFFu;
  uint64_t v = (w | (blank >> 3)) - '0' * kOnes;
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000FF000000FFull) * 0x000F424000000064ull) +
       (((v >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
      32;
  return static_cast<uint32_t>(v);
}

}  // namespace

namespace {

// SizeFieldBits with its usual case inline.
inline uint32_t EntrySize(std::string_view line) {
  if (line.size() >= 20)
    if (uint32_t v = AlignedDigits(line.data() + 12); v != 0xFFFFFFFFu) return v;
  return SizeFieldBits(line);
}

}  // namespace

uint32_t SizeFieldBits(std::string_view line) {
  if (line.size() <= 12) return 0;
  if (line.size() >= 20) {
    if (uint32_t v = AlignedDigits(line.data() + 12); v != 0xFFFFFFFFu) return v;
  }
  std::string_view f = line.substr(12, 8);
  uint32_t v = 0;
  for (char ch : f) {
    if (ch >= '0' && ch <= '9') {
      v = v * 10 + static_cast<uint32_t>(ch - '0');
    } else if (ch != ' ' && ch != '\t') {
      return SizeBits(EntrySizeField(line));
    }
  }
  return v;
}

namespace {

// The old catalogue's records from record `first`, read ahead a window at
// a time: the areas mostly come in the same order as before, so the old
// records are read about once, in order.
const char* OldRecords(CataloguePass& p, uint64_t first, uint32_t count) {
  if (first < p.window_first || first + count > p.window_first + p.window_count) {
    uint64_t total = p.old_entries;
    uint32_t n =
        static_cast<uint32_t>(std::min<uint64_t>(total - first, std::max(count, kWindowRecords)));
    p.window.resize(size_t{n} * kRecordBytes);
    if (!ReadAt(p.old.fd, p.window.data(), p.window.size(),
                p.old.records_at + first * kRecordBytes))
      n = 0;
    p.window_first = first;
    p.window_count = n;
    if (n < count) return nullptr;
  }
  return p.window.data() + (first - p.window_first) * kRecordBytes;
}

// An old record as this pass compares it.
CatalogueRecord OldRecord(CataloguePass& p, const char* b) {
  CatalogueRecord r = DecodeRecord(b);
  if (r.seen >= p.old.moments.size()) p.old_bad = true;
  if (p.shift) r.seen = r.seen > 0 ? static_cast<uint16_t>(r.seen - 1) : 0;
  return r;
}

void AddOldRecords(CataloguePass& p, const char* b, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) p.seen.Add(OldRecord(p, b + size_t{i} * kRecordBytes));
}

// Gets the old records of this area's name ready: one old area of that
// name is compared in order, several go into `seen` at once.
void LoadSeen(CataloguePass& p, uint32_t name) {
  p.seen.Clear();
  p.seq = nullptr;
  p.seq_count = p.seq_pos = 0;
  p.by_name = true;
  size_t one = p.next_old;
  bool next_is_it = one < p.old_alone.size() && p.old_alone[one] &&
                    Get<uint32_t>(p.old.table.data() + one * kAreaBytes) == name;
  if (!next_is_it) {
    auto [from, to] = std::equal_range(
        p.old_areas.begin(), p.old_areas.end(), std::pair<uint32_t, uint32_t>{name, 0},
        [](const auto& a, const auto& b) { return a.first < b.first; });
    if (to - from != 1) {
      for (auto it = from; it != to; ++it) {
        const CatalogueArea a = AreaAt(p.old, it->second);
        if (const char* b = OldRecords(p, a.first, a.entries)) AddOldRecords(p, b, a.entries);
      }
      return;
    }
    one = from->second;
  }
  p.next_old = one + 1;
  const CatalogueArea a = AreaAt(p.old, one);
  p.seq = OldRecords(p, a.first, a.entries);
  p.seq_count = p.seq ? a.entries : 0;
  p.by_name = false;
}

// The entry now against what was seen: the next old record when the area
// has agreed so far, else by name.
CatalogueRecord Compare(CataloguePass& p, uint32_t name, uint32_t size) {
  if (!p.by_name) {
    if (p.seq_pos < p.seq_count) {
      CatalogueRecord o = OldRecord(p, p.seq + size_t{p.seq_pos} * kRecordBytes);
      if (o.name == name && (o.size & ~kUpdatedMark) == size) {
        ++p.seq_pos;
        return o;
      }
    }
    // The first entry that differs: the old records not taken yet, by
    // name from now on (those that agreed are taken: they are left out).
    AddOldRecords(p, p.seq + size_t{p.seq_pos} * kRecordBytes, p.seq_count - p.seq_pos);
    p.by_name = true;
  }
  return CompareEntry(p.seen, name, size, p.now);
}

void OpenOutput(CataloguePass& p) {
  int err = p.folder.empty() ? EACCES : dos::BeginReplace(p.target, p.out);
  if (err == 0) {
    p.fd = p.out.fd;
  } else {
    p.fd = PrivateFile();
    if (p.fd < 0) p.failed = true;
    if (V.NewsNotice.empty() && !V.NewsUnsavedTold)
      V.NewsNotice = "Dossier de départ protégé : les nouveautés ne sont pas retenues"_cp;
    V.NewsUnsavedTold = true;
  }
  p.recs.resize(kWriteChunk);
  p.buf.assign(kHeadBytes, '\0');
  p.buf += p.path;
}

// The catalogue read at the start of the pass, or none (a first open, or
// one set aside).
void TakeOld(CataloguePass& p, Catalogue&& old) {
  p.old = std::move(old);
  size_t n = AreaCount(p.old);
  p.old_areas.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    CatalogueArea a = AreaAt(p.old, i);
    p.old_areas.emplace_back(a.name, static_cast<uint32_t>(i));
    p.old_entries += a.entries;
  }
  // The new table is about as large as the old one.
  p.table.reserve(n * kAreaBytes + n / 16 * kAreaBytes);
  std::sort(p.old_areas.begin(), p.old_areas.end());
  p.old_alone.assign(n, false);
  for (size_t i = 0; i < n; ++i) {
    bool same_before = i > 0 && p.old_areas[i - 1].first == p.old_areas[i].first;
    bool same_after = i + 1 < n && p.old_areas[i + 1].first == p.old_areas[i].first;
    if (!same_before && !same_after) p.old_alone[p.old_areas[i].second] = true;
  }
  p.moments = p.old.moments;
  uint32_t t = Now();
  if (p.moments.size() >= kMaxMoments) {
    p.moments.erase(p.moments.begin() + 1);
    p.shift = true;
  }
  // Moments only ever grow, a second at least, so that a listing replaced
  // within the second of the last look is still new to it.
  if (!p.moments.empty()) t = std::max(t, p.moments.back() + 1);
  p.moments.push_back(t);
  p.now = static_cast<uint16_t>(p.moments.size() - 1);
}

// Opens the catalogue at `target` for `path`; kNone when there is no file.
Found OpenCatalogue(const std::string& target, const std::string& path, Catalogue& c, Head& h) {
  CloseCatalogue(c);
  // Not waiting on a FIFO planted in its place: only a regular file is read.
  int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? Found::kNone : Found::kDamaged;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Found::kDamaged;
  }
  c.fd = fd;
  Found f = ReadCatalogue(fd, path, c, h);
  if (f != Found::kGood) CloseCatalogue(c);
  c.saved = f == Found::kGood;
  return f;
}

// Whether the catalogue at `target` says, in its header alone, that it was
// made of the listing as it is now: many nodes that find a changed
// listing then go straight to the lock, none reading an old table.
bool HeadSays(const std::string& target, const ListingStamp& stamp) {
  int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  char b[kHeadBytes];
  Head h;
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadAt(fd, b, kHeadBytes, 0) &&
              DecodeHead(b, h) && h.stamp == stamp;
  ::close(fd);
  return same;
}

// The catalogues kept: the listing's own, the remembered listings' and
// the newest others, up to this many in all.
constexpr size_t kKeptCatalogues = 10;

std::string CatalogueName(const std::string& full_path) {
  return Hex8(NameFingerprint(full_path)) + ".CAT";
}

// The catalogue names of the five remembered listings.
std::vector<std::string> RememberedNames() {
  std::vector<std::string> names;
  for (int i = 1; i <= 5; ++i) {
    if (V.ListingSlots[i].empty()) continue;
    try {
      std::string host = dos::ResolveExisting(V.ListingSlots[i]);
      char real[PATH_MAX];
      names.push_back(CatalogueName(::realpath(host.c_str(), real) ? real : host));
    } catch (const RunError&) {
    }
  }
  return names;
}

// Removes the oldest catalogues beyond the ones kept.
void Prune(const CataloguePass& p) {
  struct Old {
    std::string name;
    int64_t mtime;
  };
  std::vector<Old> others;
  std::vector<std::string> keep = RememberedNames();
  keep.push_back(CatalogueName(p.path));
  size_t kept = 0;
  for (const dos::Entry& e : dos::ReadFolder(p.folder)) {
    if (e.is_dir || e.host.size() != 12 || e.host.compare(8, 4, ".CAT") != 0) continue;
    if (std::find(keep.begin(), keep.end(), e.host) != keep.end()) {
      ++kept;
      continue;
    }
    struct stat st {};
    if (::stat((p.folder + "/" + e.host).c_str(), &st) != 0) continue;
    others.push_back({e.host, static_cast<int64_t>(st.st_mtim.tv_sec)});
  }
  size_t room = kKeptCatalogues > kept ? kKeptCatalogues - kept : 0;
  if (others.size() <= room) return;
  std::sort(others.begin(), others.end(),
            [](const Old& a, const Old& b) { return a.mtime > b.mtime; });
  for (size_t i = room; i < others.size(); ++i) ::unlink((p.folder + "/" + others[i].name).c_str());
}

// The old catalogue had a record naming no moment: it is set aside, and
// what this pass wrote is made a first catalogue (nothing new this time).
void Rebirth(CataloguePass& p) {
  Flush(p);
  SetAside(p.target, kUnreadable);
  uint64_t at = kHeadBytes + p.path.size();
  std::vector<char> buf(kWindowRecords * kRecordBytes);
  for (uint64_t done = 0; done < p.entries && !p.failed;) {
    uint64_t n = std::min<uint64_t>(p.entries - done, kWindowRecords);
    size_t bytes = static_cast<size_t>(n * kRecordBytes);
    uint64_t off = at + done * kRecordBytes;
    if (!ReadAt(p.fd, buf.data(), bytes, off)) p.failed = true;
    for (uint64_t i = 0; i < n; ++i) Put<uint16_t>(buf.data() + i * kRecordBytes + 8, 0);
    if (::pwrite(p.fd, buf.data(), bytes, static_cast<off_t>(off)) != static_cast<ssize_t>(bytes))
      p.failed = true;
    done += n;
  }
  for (size_t i = 0; i < p.areas; ++i) Put<uint16_t>(p.table.data() + i * kAreaBytes + 16, 0);
  p.moments.assign(1, p.moments.back());
  p.now = 0;
  p.now_used = true;
  ::lseek(p.fd, 0, SEEK_END);
}

// The start of the line after the one whose text ends at e.
size_t NextLineStart(const char* s, size_t e, size_t n) {
  if (e >= n) return n;
  if (s[e] == '\r' && e + 1 < n && s[e + 1] == '\n') return e + 2;
  return e + 1;
}

// The start of the next header line at or after pos (a line start), or n.
size_t NextHeaderIn(const char* s, size_t pos, size_t n) {
  const std::string& marker = V.AreaMarker;
  if (marker.empty()) {
    while (pos < n && (s[pos] == '\n' || s[pos] == '\r')) pos = NextLineStart(s, pos, n);
    return pos;
  }
  if (marker.find_first_of("\r\n") != std::string::npos) return n;
  for (;;) {
    const char* hit = FindInText(s + pos, s + n, marker);
    if (hit == s + n) return n;
    size_t at = static_cast<size_t>(hit - s), ls = at;
    while (ls > pos && s[ls - 1] != '\n' && s[ls - 1] != '\r') --ls;
    // As the index reads a line: a marker past its first kMaxLine bytes
    // makes no header, and the line stays one of the area's.
    if (at - ls + marker.size() <= TextFile::kMaxLine) return ls;
    pos = NextLineStart(s, FindLineEnd(s, at, n), n);
  }
}

// The lines of [pos, end) after an area's header, one by one.
void WalkLines(CataloguePass& p, const char* s, size_t pos, size_t end) {
  while (pos < end && !p.past_limit) {
    size_t e = FindLineEnd(s, pos, end);
    PassLine(p, std::string_view(s + pos, e - pos));
    pos = NextLineStart(s, e, end);
  }
}

// The lines of [pos, end) after an area's header; `area_ends` when a header
// line follows them. Where the area surely stays within the lines it keeps
// (it has fewer bytes than lines left), only the lines with a "." in their
// first nine columns are looked at, found by the byte search rather than
// line by line (one vector pass finds them), and the lines are counted
// only when the area goes on in the next run.
void PassLines(CataloguePass& p, const char* s, size_t pos, size_t end, bool area_ends) {
  if (!p.in_area || p.past_limit || pos >= end) return;
  if (p.lines + static_cast<long>(end - pos) > kAreaLineLimit) {
    WalkLines(p, s, pos, end);
    return;
  }
  if (!area_ends) {
    p.lines += static_cast<long>(CountLineEnds(s, pos, end));
    if (s[end - 1] != '\n' && s[end - 1] != '\r') ++p.lines;  // the file's last line
  }
  constexpr size_t kBatch = 256;
  size_t starts[kBatch];
  for (size_t at = pos; at < end;) {
    size_t found = 0;
    at = FindLinesWithEarlyByte(s, at, end, '.', 9, starts, kBatch, found);
    for (size_t k = 0; k < found; ++k) {
      // Of the line, the name and the size are read (columns 1 to 20).
      size_t ls = starts[k];
      size_t le = ls + 20 <= end && !HasLineEnd(s + ls, 20)
                      ? ls + 20
                      : FindLineEnd(s, ls, std::min(end, ls + 20));
      PassEntry(p, std::string_view(s + ls, le - ls));
    }
  }
}

// The bytes a run of the pass holds at least.
constexpr size_t kRunBytes = 1 << 16;

}  // namespace

namespace {

// After a catalogue found out of date: this vorlix takes the lock alone
// and rebuilds it (kept in p.lock; the catalogue as it then stands in `c`),
// unless another is rebuilding it already: then it waits, sharing the lock
// with the others that wait, and reads that one's catalogue. Many nodes
// that open a changed listing at once thus wait for one update, not for
// each other. A catalogue still out of date after the wait (the other
// failed, or the listing changed again) is the next try's; after a few the
// lock is simply waited for alone.
Found WaitForUpdate(CataloguePass& p, Catalogue& c, Head& h) {
  if (CatalogueBeforeLock) CatalogueBeforeLock();
  int fd = OpenLock(p.folder);
  if (fd < 0) return OpenCatalogue(p.target, p.path, c, h);
  constexpr int kTries = 20;
  for (int t = 0;; ++t) {
    int alone = t < kTries ? LOCK_EX | LOCK_NB : LOCK_EX;
    if (Flock(fd, alone)) {
      p.lock = fd;
      return OpenCatalogue(p.target, p.path, c, h);
    }
    if (errno != EWOULDBLOCK || !Flock(fd, LOCK_SH)) break;
    Found f = OpenCatalogue(p.target, p.path, c, h);
    Flock(fd, LOCK_UN);
    if (f == Found::kGood && h.stamp == p.stamp) {
      ::close(fd);
      return f;
    }
  }
  ::close(fd);
  return OpenCatalogue(p.target, p.path, c, h);
}

}  // namespace

CataloguePass* BeginCatalogue() {
  CloseCatalogue(V.ListingCatalogue);
  V.NewsNotice.clear();  // what an earlier listing's open had to say
  V.NewsNoticeNext.clear();
  auto* p = new CataloguePass;
  try {
    p->listing = dos::ResolveExisting(V.ListingPath);
    p->path = ListingFullPath();
  } catch (const RunError&) {
    delete p;
    return nullptr;  // the index itself reports the listing missing
  }
  if (!StampOf(p->listing, p->stamp)) {
    delete p;
    return nullptr;
  }
  p->folder = NewsFolder();
  struct stat st {};
  if (!p->folder.empty() && ::mkdir(p->folder.c_str(), 0777) != 0 &&
      (errno != EEXIST || ::stat(p->folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
    p->folder.clear();  // nothing can be kept: the catalogue of this run alone
  std::string target =
      p->folder.empty() ? "" : p->folder + "/" + Hex8(NameFingerprint(p->path)) + ".CAT";
  p->target = target;
  Catalogue c;
  Head h;
  if (!target.empty() && HeadSays(target, p->stamp) &&
      OpenCatalogue(target, p->path, c, h) == Found::kGood && h.stamp == p->stamp) {
    c.path = p->path;
    c.listing_host = p->listing;
    V.ListingCatalogue = std::move(c);
    delete p;
    return nullptr;
  }
  Found f = target.empty() ? Found::kNone : WaitForUpdate(*p, c, h);
  if (f == Found::kGood && h.stamp == p->stamp) {
    c.path = p->path;
    c.listing_host = p->listing;
    V.ListingCatalogue = std::move(c);
    delete p;
    return nullptr;
  }
  if (f == Found::kDamaged) {
    SetAside(target, kUnreadable);
  }
  TakeOld(*p, std::move(c));
  OpenOutput(*p);
  return p;
}

namespace {

// Where a run's decoded cells stand against its bytes: a line start of
// both, lines keeping their ends as they were.
struct RunMap {
  size_t cells = 0, bytes = 0;
};

// The byte offset in the run of the line that starts at cell `at`.
size_t BytesAt(RunMap& m, std::string_view cells, std::string_view raw, size_t at) {
  for (size_t n = CountLineEnds(cells.data(), m.cells, at); n > 0; --n)
    m.bytes = NextLineStart(raw.data(), FindLineEnd(raw.data(), m.bytes, raw.size()), raw.size());
  m.cells = at;
  return m.bytes;
}

// One run of the listing: its areas and their lines to the pass, its
// header texts to `names` and their byte offsets to `offsets`. `text` is the
// run's cells, `raw` its bytes (the same text for a cp437 listing), starting
// at byte `base` of the file.
void PassRun(CataloguePass& p, std::string_view text, std::string_view raw, uint64_t base,
             std::vector<std::string>& names, std::vector<int64_t>& offsets,
             void (*on_header)(void*), void* data) {
  const char* s = text.data();
  size_t n = text.size(), pos = 0;
  RunMap map;
  for (;;) {
    size_t seg = NextHeaderIn(s, pos, n);
    PassLines(p, s, pos, seg, seg < n);
    if (seg == n) return;
    size_t e = FindLineEnd(s, seg, n);
    // Named from what the index keeps of the line.
    std::string name = TrimHeader(std::string_view(s + seg, std::min(e - seg, TextFile::kMaxLine)));
    on_header(data);
    size_t at = text.data() == raw.data() ? seg : BytesAt(map, text, raw, seg);
    PassArea(p, name, base + at);
    names.push_back(std::move(name));
    offsets.push_back(static_cast<int64_t>(base + at));
    pos = NextLineStart(s, e, n);
  }
}

// A pass begun again from the start of the listing (read as cp437 after
// the guess of UTF-8 proved false): nothing of what it wrote stays.
void RestartPass(CataloguePass& p) {
  if (p.fd >= 0 && (::ftruncate(p.fd, 0) != 0 || ::lseek(p.fd, 0, SEEK_SET) != 0)) p.failed = true;
  p.buf.assign(kHeadBytes, '\0');
  p.buf += p.path;
  p.recs_len = 0;
  p.table.clear();
  p.areas = 0;
  p.entries = 0;
  p.now_used = false;
  p.in_area = false;
}

}  // namespace

std::vector<std::string> ReadAreaNamesCatalogued(CataloguePass& p, TextCharset& set,
                                                 std::vector<int64_t>& offsets,
                                                 void (*on_header)(void*), void* data) {
  TextCharset forced = TextCharset::kCp437;
  bool guess = !ForcedListingCharset(forced);
  for (;;) {
    std::vector<std::string> names(1);
    offsets.assign(1, 0);
    TextFile in = TextFile::Open(V.ListingPath, FileMode::Input);
    CharsetGuess g;
    std::string cells;
    bool reread = false;
    std::string_view raw;
    for (;;) {
      uint64_t base = static_cast<uint64_t>(in.Offset());
      if (!in.NextLines(raw, kRunBytes)) break;
      cells.clear();
      if (guess) {
        // The pass reads every line: a run read as it stands is decoded too.
        if (GuessCharset(g, raw, cells, reread) == RunForm::kOwnUtf8)
          DecodeText(raw, TextCharset::kUtf8, cells);
        if (reread) break;
      } else if (forced != TextCharset::kCp437) {
        DecodeText(raw, forced, cells);
      }
      PassRun(p, cells.empty() ? raw : std::string_view(cells), raw, base, names, offsets,
              on_header, data);
    }
    in.Close();
    if (reread) {
      guess = false;
      RestartPass(p);
      continue;
    }
    set = guess ? GuessedCharset(g) : forced;
    return names;
  }
}

namespace {

void PassArea(CataloguePass& p, std::string_view area_name, uint64_t offset) {
  FinishArea(p);
  uint32_t name = NameFingerprint(area_name);
  p.area = CatalogueArea{};
  p.area.name = name;
  p.area.offset = offset;
  LoadSeen(p, name);
  p.in_area = true;
  p.lines = 0;
  p.past_limit = false;
}

void PassLine(CataloguePass& p, std::string_view line) {
  if (!p.in_area || p.past_limit) return;
  if (++p.lines > kAreaLineLimit) {
    p.past_limit = true;
    return;
  }
  if (IsEntryLine(line)) PassEntry(p, line);
}

void PassEntry(CataloguePass& p, std::string_view line) {
  CatalogueRecord r = Compare(p, EntryName(line), EntrySize(line));
  if (r.seen == p.now) p.now_used = true;
  CatalogueArea& a = p.area;
  ++a.entries;
  a.newest = std::max(a.newest, r.seen);
  ++p.entries;
  EncodeRecord(r, p.recs.data() + p.recs_len);
  p.recs_len += kRecordBytes;
  if (p.recs_len + kRecordBytes > p.recs.size()) Flush(p);
}

}  // namespace

void AbandonCatalogue(CataloguePass* p) noexcept {
  if (p == nullptr) return;
  if (p->out.fd >= 0 || !p->out.temp.empty()) {
    dos::AbandonReplace(p->out);
  } else if (p->fd >= 0) {
    ::close(p->fd);
  }
  DropLock(p->lock);
  CloseCatalogue(p->old);
  delete p;
}

void EndCatalogue(CataloguePass* p) {
  if (p == nullptr) return;
  FinishArea(*p);
  ListingStamp after;
  // A listing replaced while it was read: what was read may be neither
  // version, so nothing of it is kept (and nothing shows as new).
  if (!StampOf(p->listing, after) || !(after == p->stamp)) p->failed = true;
  if (p->old_bad) Rebirth(*p);
  // A pass that brought nothing new keeps the moments as they were; the
  // first moment, when the catalogue is made, stays in any case.
  if (!p->now_used && p->moments.size() > 1) p->moments.pop_back();
  Head h;
  h.stamp = p->stamp;
  h.areas = p->areas;
  h.moments = static_cast<uint32_t>(p->moments.size());
  h.entries = p->entries;
  h.path_len = static_cast<uint32_t>(p->path.size());
  std::string moments(p->moments.size() * 4, '\0');
  for (size_t i = 0; i < p->moments.size(); ++i) Put(moments.data() + i * 4, p->moments[i]);
  char head[kHeadBytes];
  EncodeHead(h, head);
  Check check;
  check.Add(head, kHeadBytes);
  check.Add(p->path.data(), p->path.size());
  check.Add(p->table.data(), p->table.size());
  check.Add(moments.data(), moments.size());
  h.check = check.Value();
  EncodeHead(h, head);
  Flush(*p);
  if (!p->failed && !WriteAll(p->fd, p->table.data(), p->table.size())) p->failed = true;
  p->buf = std::move(moments);
  Flush(*p);
  if (!p->failed && ::pwrite(p->fd, head, kHeadBytes, 0) != static_cast<ssize_t>(kHeadBytes))
    p->failed = true;
  Catalogue c;
  if (!p->failed) {
    c.fd = ::dup(p->fd);
    c.records_at = kHeadBytes + p->path.size();
    c.table = std::move(p->table);
    c.moments = std::move(p->moments);
    IndexFirsts(c);
  }
  if (p->out.fd >= 0) {
    if (CatalogueBeforeCommit) CatalogueBeforeCommit();
    if (p->failed) {
      dos::AbandonReplace(p->out);
    } else if (dos::CommitReplace(p->out, false) == 0) {  // a damaged one is made again
      c.saved = true;
    }
  } else if (p->fd >= 0) {
    ::close(p->fd);
  }
  if (!p->failed) {
    bool saved = c.saved;
    c.path = p->path;
    c.listing_host = p->listing;
    V.ListingCatalogue = std::move(c);
    // Pruning is housekeeping: a folder that cannot be listed keeps all.
    if (saved) {
      try {
        Prune(*p);
      } catch (const RunError&) {
      }
    }
  } else {
    CloseCatalogue(c);
  }
  DropLock(p->lock);
  CloseCatalogue(p->old);
  delete p;
}
