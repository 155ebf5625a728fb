#include "common/dos/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>

#include "common/dos/dosfs.h"
#include "common/dos/line_end.h"
#include "common/dos/printer.h"
#include "common/dos/replace.h"
#include "common/errors.h"

namespace {
constexpr char kCtrlZ = 0x1A;
std::set<TextFile*>& OpenFiles() {
  static std::set<TextFile*> files;
  return files;
}

[[noreturn]] void RaiseErrno(int err, const std::string& name) {
  switch (err) {
    case ENOENT:
      Raise(ErrCode::FileNotFound, name);
    case ENOTDIR:
      Raise(ErrCode::PathNotFound, name);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:  // a symbolic link where a working file is written
      Raise(ErrCode::PermissionDenied, name);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // past the largest file this process may write
      Raise(ErrCode::DeviceFault, name);
    default:
      Raise(ErrCode::DeviceUnavailable, name);
  }
}

// The marker search. Each step compares a whole register of bytes with the
// needle's first byte, and the same width one needle length further on
// with its last byte; only where both agree are the bytes between
// compared. So the text is looked at once, a register at a time, whatever
// its lines. The needle has two bytes or more here.
//
// With kUpToCtrlZ the same step also looks for a Ctrl-Z among the bytes it
// reads, and the search returns the first Ctrl-Z when no match starts
// before it: the reader learns where its text ends in the same pass. The
// needle then holds no Ctrl-Z, so no match can reach over one.

// The first hit (bit i: a candidate at p + i) whose inner bytes agree
// before the first Ctrl-Z (bit i of z), else that Ctrl-Z; nullptr when
// neither is there.
inline const char* CheckHits(const char* p, uint64_t hits, uint64_t z, std::string_view needle) {
  if (z) hits &= (z & (0 - z)) - 1;
  for (; hits; hits &= hits - 1) {
    const char* at = p + __builtin_ctzll(hits);
    if (std::memcmp(at + 1, needle.data() + 1, needle.size() - 2) == 0) return at;
  }
  return z ? p + __builtin_ctzll(z) : nullptr;
}

// The bytes too few for a whole step.
template <bool kUpToCtrlZ>
const char* FindTail(const char* p, const char* end, std::string_view needle) {
  if (kUpToCtrlZ)
    if (const void* z = std::memchr(p, kCtrlZ, static_cast<size_t>(end - p)))
      end = static_cast<const char*>(z);
  const void* hit = memmem(p, static_cast<size_t>(end - p), needle.data(), needle.size());
  return hit ? static_cast<const char*>(hit) : end;
}

#if defined(__x86_64__)
template <bool kUpToCtrlZ>
__attribute__((target("avx512f,avx512bw"))) const char* FindAvx512(const char* p, const char* end,
                                                                   std::string_view needle) {
  const __m512i first = _mm512_set1_epi8(needle.front());
  const __m512i last = _mm512_set1_epi8(needle.back());
  const __m512i ctrl_z = _mm512_set1_epi8(kCtrlZ);
  const size_t off = needle.size() - 1;
  // Two registers a step, one branch for both: candidates are rare.
  for (; static_cast<size_t>(end - p) >= 128 + off; p += 128) {
    __m512i a0 = _mm512_loadu_si512(p), a1 = _mm512_loadu_si512(p + 64);
    uint64_t lo = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(a0, first),
                                              _mm512_loadu_si512(p + off), last);
    uint64_t hi = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(a1, first),
                                              _mm512_loadu_si512(p + 64 + off), last);
    uint64_t z_lo = kUpToCtrlZ ? _mm512_cmpeq_epi8_mask(a0, ctrl_z) : 0;
    uint64_t z_hi = kUpToCtrlZ ? _mm512_cmpeq_epi8_mask(a1, ctrl_z) : 0;
    if ((lo | hi | z_lo | z_hi) == 0) continue;
    if (const char* at = CheckHits(p, lo, z_lo, needle)) return at;
    if (const char* at = CheckHits(p + 64, hi, z_hi, needle)) return at;
  }
  for (; static_cast<size_t>(end - p) >= 64 + off; p += 64) {
    __m512i a = _mm512_loadu_si512(p);
    __m512i b = _mm512_loadu_si512(p + off);
    uint64_t hits = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(a, first), b, last);
    uint64_t z = kUpToCtrlZ ? _mm512_cmpeq_epi8_mask(a, ctrl_z) : 0;
    if (hits | z)
      if (const char* at = CheckHits(p, hits, z, needle)) return at;
  }
  return FindTail<kUpToCtrlZ>(p, end, needle);
}

template <bool kUpToCtrlZ>
__attribute__((target("avx2"))) const char* FindAvx2(const char* p, const char* end,
                                                     std::string_view needle) {
  const __m256i first = _mm256_set1_epi8(needle.front());
  const __m256i last = _mm256_set1_epi8(needle.back());
  const __m256i ctrl_z = _mm256_set1_epi8(kCtrlZ);
  const size_t off = needle.size() - 1;
  // Two registers a step, one branch for both: candidates are rare.
  for (; static_cast<size_t>(end - p) >= 64 + off; p += 64) {
    __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + off));
    __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 + off));
    __m256i lo = _mm256_and_si256(_mm256_cmpeq_epi8(a0, first), _mm256_cmpeq_epi8(b0, last));
    __m256i hi = _mm256_and_si256(_mm256_cmpeq_epi8(a1, first), _mm256_cmpeq_epi8(b1, last));
    __m256i z_lo = kUpToCtrlZ ? _mm256_cmpeq_epi8(a0, ctrl_z) : _mm256_setzero_si256();
    __m256i z_hi = kUpToCtrlZ ? _mm256_cmpeq_epi8(a1, ctrl_z) : _mm256_setzero_si256();
    __m256i any = _mm256_or_si256(_mm256_or_si256(lo, hi), _mm256_or_si256(z_lo, z_hi));
    if (_mm256_testz_si256(any, any)) continue;
    auto bits = [](__m256i l, __m256i h) __attribute__((target("avx2"))) {
      return static_cast<uint32_t>(_mm256_movemask_epi8(l)) |
             static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(h))) << 32;
    };
    if (const char* at = CheckHits(p, bits(lo, hi), bits(z_lo, z_hi), needle)) return at;
  }
  for (; static_cast<size_t>(end - p) >= 32 + off; p += 32) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + off));
    __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last));
    uint64_t hits = static_cast<uint32_t>(_mm256_movemask_epi8(both));
    uint64_t z =
        kUpToCtrlZ ? static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, ctrl_z))) : 0;
    if (hits | z)
      if (const char* at = CheckHits(p, hits, z, needle)) return at;
  }
  return FindTail<kUpToCtrlZ>(p, end, needle);
}

template <bool kUpToCtrlZ>
const char* FindSse2(const char* p, const char* end, std::string_view needle) {
  const __m128i first = _mm_set1_epi8(needle.front());
  const __m128i last = _mm_set1_epi8(needle.back());
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  const size_t off = needle.size() - 1;
  for (; static_cast<size_t>(end - p) >= 16 + off; p += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + off));
    __m128i both = _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last));
    uint64_t hits = static_cast<uint32_t>(_mm_movemask_epi8(both));
    uint64_t z =
        kUpToCtrlZ ? static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, ctrl_z))) : 0;
    if (hits | z)
      if (const char* at = CheckHits(p, hits, z, needle)) return at;
  }
  return FindTail<kUpToCtrlZ>(p, end, needle);
}
#endif

using FindFn = const char* (*)(const char*, const char*, std::string_view);

template <bool kUpToCtrlZ>
FindFn FindFor(SearchPath path) {
  switch (path) {
#if defined(__x86_64__)
    case SearchPath::kSse2:
      return FindSse2<kUpToCtrlZ>;
    case SearchPath::kAvx2:
      return FindAvx2<kUpToCtrlZ>;
    case SearchPath::kAvx512:
      return FindAvx512<kUpToCtrlZ>;
#endif
    default:
      return FindTail<kUpToCtrlZ>;
  }
}

// The widest compare this processor has.
SearchPath WidestPath() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512bw")) return SearchPath::kAvx512;
  if (__builtin_cpu_supports("avx2")) return SearchPath::kAvx2;
  return SearchPath::kSse2;
#else
  return SearchPath::kPlain;
#endif
}

// Chosen once at the first search, unless a test forced a path before.
FindFn g_find = nullptr;
FindFn g_find_to_ctrl_z = nullptr;
SearchPath g_path = SearchPath::kAuto;

void ChoosePath(SearchPath path) {
  g_path = path;
  g_find = FindFor<false>(path);
  g_find_to_ctrl_z = FindFor<true>(path);
}

// The first place in [p, end) where needle (not empty) starts, or end.
const char* FindText(const char* p, const char* end, std::string_view needle) {
  if (needle.size() == 1) {
    const void* hit = std::memchr(p, needle[0], static_cast<size_t>(end - p));
    return hit ? static_cast<const char*>(hit) : end;
  }
  if (!g_find) ChoosePath(WidestPath());
  return g_find(p, end, needle);
}

// The same, stopping at the first Ctrl-Z when no match starts before it
// (needle of two bytes or more, holding no Ctrl-Z).
const char* FindTextToCtrlZ(const char* p, const char* end, std::string_view needle) {
  if (!g_find) ChoosePath(WidestPath());
  return g_find_to_ctrl_z(p, end, needle);
}

// Just after the last CR or LF in [from, n), or from when there is none.
size_t AfterLastLineEnd(const char* p, size_t from, size_t n) {
  const void* lf = memrchr(p + from, '\n', n - from);
  const void* cr = memrchr(p + from, '\r', n - from);
  const char* last = std::max(static_cast<const char*>(lf), static_cast<const char*>(cr));
  return last ? static_cast<size_t>(last - p) + 1 : from;
}

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}
}  // namespace

bool SearchPathAvailable(SearchPath path) {
  switch (path) {
    case SearchPath::kAuto:
    case SearchPath::kPlain:
      return true;
#if defined(__x86_64__)
    case SearchPath::kSse2:
      return true;
    case SearchPath::kAvx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
    case SearchPath::kAvx512:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx512bw");
#endif
    default:
      return false;
  }
}

void ForceSearchPath(SearchPath path) {
  ChoosePath(path == SearchPath::kAuto ? WidestPath() : path);
}

SearchPath ChosenSearchPath() {
  if (!g_find) ChoosePath(WidestPath());
  return g_path;
}

TextFile TextFile::Open(std::string_view name, FileMode mode) {
  TextFile f;
  f.name_ = std::string(name);
  f.mode_ = mode;
  if (IsPrinterName(name)) {
    if (mode == FileMode::Input) Raise(ErrCode::BadFileName, f.name_);
    PrinterHandle h = PrinterOpen();
    f.fd_ = h.fd;
    f.child_ = h.child;
    f.printer_utf8_ = h.utf8;
    f.Register();
    return f;
  }
  int flags = O_CLOEXEC;
  switch (mode) {
    case FileMode::Input:
      f.host_ = dos::ResolveExisting(name);
      flags |= O_RDONLY;
      break;
    // What is written in place (the area file, the tag list) is never
    // written through a link: a link planted there would redirect it.
    case FileMode::Output:
      f.host_ = dos::ResolveForCreate(name);
      flags |= O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
      break;
    case FileMode::Append:
      f.host_ = dos::ResolveForCreate(name);
      flags |= O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW;
      break;
    case FileMode::Replace:
      f.host_ = dos::ResolveForCreate(name);
      break;
  }
  if (mode == FileMode::Replace) {
    dos::Replacement r;
    if (int err = dos::BeginReplace(f.host_, r)) RaiseErrno(err, f.name_);
    f.fd_ = r.fd;
    f.host_ = r.target;
    f.temp_ = r.temp;
    f.Register();
    return f;
  }
  if (mode == FileMode::Input) {
    // Only a plain file reads as text: a folder is not a file, and a pipe
    // or a device (C:\DEV\ZERO) would block the open or never end.
    struct stat st;
    if (::stat(f.host_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      Raise(S_ISDIR(st.st_mode) ? ErrCode::FileNotFound : ErrCode::DeviceUnavailable, f.name_);
  }
  f.fd_ = ::open(f.host_.c_str(), flags, 0644);
  if (f.fd_ < 0) RaiseErrno(errno, f.name_);
  if (mode == FileMode::Append) {
    struct stat st;
    f.append_from_ = ::fstat(f.fd_, &st) == 0 ? st.st_size : -1;
  }
  f.Register();
  return f;
}

TextFile::TextFile(TextFile&& o) noexcept {
  *this = std::move(o);
}

TextFile& TextFile::operator=(TextFile&& o) noexcept {
  if (this == &o) return *this;
  Discard();
  o.Unregister();
  fd_ = o.fd_;
  child_ = o.child_;
  printer_utf8_ = o.printer_utf8_;
  append_from_ = o.append_from_;
  mode_ = o.mode_;
  name_ = std::move(o.name_);
  host_ = std::move(o.host_);
  temp_ = std::move(o.temp_);
  buf_ = std::move(o.buf_);
  in_ = std::move(o.in_);
  in_len_ = o.in_len_;
  in_cap_ = o.in_cap_;
  in_off_ = o.in_off_;
  long_start_ = o.long_start_;
  pos_ = o.pos_;
  unchecked_ = o.unchecked_;
  at_end_ = o.at_end_;
  o.fd_ = -1;
  o.child_ = -1;
  if (fd_ >= 0) Register();
  return *this;
}

TextFile::~TextFile() {
  Discard();
}

void TextFile::Register() {
  OpenFiles().insert(this);
}
void TextFile::Unregister() {
  OpenFiles().erase(this);
}

void TextFile::Discard() noexcept {
  if (fd_ < 0) return;
  Unregister();
  if (mode_ != FileMode::Input && mode_ != FileMode::Replace) {
    // Keep what was written: an append must not lose lines on a failure,
    // nor leave a line cut short.
    if (!WriteAll(fd_, buf_.data(), buf_.size())) CutBack();
  }
  buf_.clear();
  if (child_ >= 0) {
    try {
      PrinterClose(PrinterHandle{fd_, child_});
    } catch (...) {
    }
  } else if (mode_ == FileMode::Replace) {
    dos::Replacement r{fd_, host_, temp_};
    dos::AbandonReplace(r);
  } else {
    ::close(fd_);
  }
  fd_ = -1;
  child_ = -1;
}

bool TextFile::Fill(bool look_for_ctrl_z) {
  if (at_end_) return false;
  // The unread bytes move to the front, a chunk's room after them.
  size_t keep = in_len_ - pos_;
  if (pos_ > 0) {
    std::memmove(in_.get(), in_.get() + pos_, keep);
    in_off_ += static_cast<off_t>(pos_);
    unchecked_ -= pos_;
    pos_ = 0;
    in_len_ = keep;
  }
  if (in_cap_ - in_len_ < TextFile::kReadChunk) {
    // A line longer than the buffer: it grows, doubling, to hold it.
    size_t cap = std::max(2 * in_cap_, in_len_ + TextFile::kReadChunk);
    std::unique_ptr<char[]> grown(new char[cap]);
    if (in_len_ > 0) std::memcpy(grown.get(), in_.get(), in_len_);
    in_ = std::move(grown);
    in_cap_ = cap;
  }
  char* fresh = in_.get() + in_len_;
  ssize_t n;
  do {
    n = ::read(fd_, fresh, TextFile::kReadChunk);
  } while (n < 0 && errno == EINTR);
  if (n < 0) RaiseErrno(errno, name_);
  if (n == 0) {
    at_end_ = true;
    return false;
  }
  in_len_ += static_cast<size_t>(n);
  if (look_for_ctrl_z) CutAtCtrlZ(in_len_);
  return true;
}

// A Ctrl-Z before `upto` ends the text there; true when one did.
bool TextFile::CutAtCtrlZ(size_t upto) {
  if (unchecked_ >= upto) return false;
  const void* z = std::memchr(in_.get() + unchecked_, kCtrlZ, upto - unchecked_);
  if (!z) {
    unchecked_ = upto;
    return false;
  }
  in_len_ = static_cast<size_t>(static_cast<const char*>(z) - in_.get());
  unchecked_ = in_len_;
  at_end_ = true;
  return true;
}

bool TextFile::Eof() {
  if (fd_ < 0 || mode_ != FileMode::Input) Raise(ErrCode::BadFileName, name_);
  CutAtCtrlZ(in_len_);
  while (pos_ >= in_len_) {
    if (!Fill()) return true;
  }
  return false;
}

// Cuts the line that starts at `start`, loading more input as needed.
bool TextFile::TakeLine(size_t start, std::string_view& line) {
  size_t from = start;  // no line end between start and from
  for (;;) {
    const char* base = in_.get();
    size_t n = in_len_;
    size_t i = FindLineEnd(base, from, n);
    if (i < n && !(base[i] == '\r' && i + 1 == n && !at_end_)) {
      line = std::string_view(base + start, i - start);
      size_t next = i + 1;
      if (base[i] == '\r' && next < n && base[next] == '\n') ++next;
      pos_ = next;
      return true;
    }
    if (at_end_ && i >= n) {
      if (start >= n) return false;
      line = std::string_view(base + start, n - start);
      pos_ = n;
      return true;
    }
    // The line goes on beyond the buffer: keep it and read more. The scan
    // goes on where it stopped, so a long line is looked at only once.
    pos_ = start;
    Fill();  // moves the kept line to the front of the buffer
    from = pos_ + (i - start);
    start = pos_;
  }
}

bool TextFile::NextLine(std::string_view& line) {
  if (fd_ < 0 || mode_ != FileMode::Input) Raise(ErrCode::BadFileName, name_);
  CutAtCtrlZ(in_len_);
  if (pos_ >= in_len_ && !Fill()) return false;
  return TakeLine(pos_, line);
}

bool TextFile::NextLineContaining(std::string_view needle, std::string_view& line) {
  if (needle.empty()) {
    while (NextLine(line))
      if (!line.empty()) return true;
    return false;
  }
  if (needle.find_first_of("\r\n") != std::string_view::npos) {
    while (NextLine(line)) {
    }
    return false;
  }
  // The search itself looks for the Ctrl-Z that ends the text in the
  // bytes it reads, instead of a pass of its own over each read.
  const bool to_ctrl_z = needle.size() >= 2 && needle.find(kCtrlZ) == std::string_view::npos;
  if (!to_ctrl_z) CutAtCtrlZ(in_len_);
  long_start_ = -1;
  if (pos_ >= in_len_ && !Fill(!to_ctrl_z)) return false;
  // No line end between pos_ and tail, no match starting between pos_ and
  // scan, no Ctrl-Z before scan: after a refill only the new bytes are
  // looked at.
  size_t scan = pos_, tail = pos_;
  for (;;) {
    const char* base = in_.get();
    size_t n = in_len_;
    const char* hit = to_ctrl_z ? FindTextToCtrlZ(base + scan, base + n, needle)
                                : FindText(base + scan, base + n, needle);
    if (to_ctrl_z) unchecked_ = std::max(unchecked_, static_cast<size_t>(hit - base));
    if (to_ctrl_z && hit != base + n && *hit == kCtrlZ) {
      CutAtCtrlZ(unchecked_ + 1);
      pos_ = in_len_;
      return false;
    }
    if (hit != base + n) {
      size_t at = static_cast<size_t>(hit - base);
      // The line of the match is looked at up to its end (and an LF after).
      if (to_ctrl_z) CutAtCtrlZ(std::min(FindLineEnd(base, at, n) + 2, n));
      size_t start = at;
      while (start > pos_ && base[start - 1] != '\n' && base[start - 1] != '\r') --start;
      if (start == pos_ && long_start_ >= 0) return RereadLine(line);
      long_start_ = -1;
      return TakeLine(start, line);
    }
    if (at_end_) {
      pos_ = n;
      return false;
    }
    // Keep the last partial line: a match may still start in it.
    size_t cut = AfterLastLineEnd(base, tail, n);
    if (cut > tail) {
      long_start_ = -1;
    } else {
      cut = pos_;
    }
    // A line longer than a chunk without the needle so far: only where it
    // starts and its last bytes, where a match may still begin, are kept,
    // so a huge line costs no memory unless it holds the needle.
    if (n - cut > kReadChunk) {
      if (long_start_ < 0) long_start_ = in_off_ + static_cast<off_t>(cut);
      cut = std::max(cut, n - (needle.size() - 1));
    }
    size_t next_scan = std::max(cut, n - std::min(n, needle.size() - 1));
    pos_ = cut;
    if (!Fill(!to_ctrl_z)) {
      pos_ = in_len_;
      return false;
    }
    // Fill dropped the bytes before cut.
    scan = next_scan - cut;
    tail = n - cut;
  }
}

bool TextFile::NextLines(std::string_view& lines, size_t at_least) {
  if (fd_ < 0 || mode_ != FileMode::Input) Raise(ErrCode::BadFileName, name_);
  CutAtCtrlZ(in_len_);
  while (in_len_ - pos_ < at_least && Fill()) {
  }
  for (;;) {
    const char* base = in_.get();
    size_t cut = in_len_;
    if (!at_end_ && pos_ < in_len_) {
      // A CR at the very end may have its LF in the next read.
      size_t upto = base[in_len_ - 1] == '\r' ? in_len_ - 1 : in_len_;
      cut = AfterLastLineEnd(base, pos_, upto);
    }
    if (cut > pos_) {
      lines = std::string_view(base + pos_, cut - pos_);
      pos_ = cut;
      return true;
    }
    if (!Fill() && pos_ >= in_len_) return false;
  }
}

const char* FindInText(const char* p, const char* end, std::string_view needle) {
  return FindText(p, end, needle);
}

// Reads again, whole, the long line that starts at long_start_ in the file.
bool TextFile::RereadLine(std::string_view& line) {
  off_t start = long_start_;
  long_start_ = -1;
  if (::lseek(fd_, start, SEEK_SET) < 0) RaiseErrno(errno, name_);
  in_off_ = start;
  in_len_ = 0;
  pos_ = 0;
  unchecked_ = 0;
  at_end_ = false;
  return TakeLine(0, line);
}

std::string TextFile::ReadLine() {
  std::string_view v;
  if (!NextLine(v)) Raise(ErrCode::InputPastEnd, name_);
  return std::string(v);
}

void TextFile::Write(std::string_view text) {
  if (fd_ < 0 || mode_ == FileMode::Input) Raise(ErrCode::BadFileName, name_);
  if (printer_utf8_) {
    AppendPrinterUtf8(text, buf_);
  } else {
    buf_.append(text);
  }
  if (buf_.size() >= (64u << 10)) Flush();
}

void TextFile::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

// An append that failed part-way (a full disk) takes back the bytes it put
// in: the file is left as the open found it.
void TextFile::CutBack() noexcept {
  if (mode_ != FileMode::Append || append_from_ < 0) return;
  while (::ftruncate(fd_, append_from_) != 0 && errno == EINTR) {
  }
}

void TextFile::Flush() {
  if (buf_.empty()) return;
  if (!WriteAll(fd_, buf_.data(), buf_.size())) {
    int err = errno;
    CutBack();
    buf_.clear();
    if (err == EPIPE) Raise(ErrCode::DeviceFault, name_);
    RaiseErrno(err, name_);
  }
  buf_.clear();
}

void TextFile::Close() {
  if (fd_ < 0) return;
  if (mode_ != FileMode::Input) {
    try {
      Flush();
    } catch (...) {
      Discard();
      throw;
    }
  }
  Unregister();
  int fd = fd_;
  pid_t child = child_;
  fd_ = -1;
  child_ = -1;
  if (child >= 0) {
    PrinterClose(PrinterHandle{fd, child});
    return;
  }
  if (mode_ == FileMode::Replace) {
    if (TextFileBeforeReplace) TextFileBeforeReplace();
    dos::Replacement r{fd, host_, temp_};
    if (int err = dos::CommitReplace(r)) RaiseErrno(err, name_);
    return;
  }
  if (::close(fd) != 0 && mode_ != FileMode::Input) RaiseErrno(errno, name_);
}

void (*TextFileBeforeReplace)() = nullptr;

void CloseAllFiles() {
  while (!OpenFiles().empty()) (*OpenFiles().begin())->Discard();
}
