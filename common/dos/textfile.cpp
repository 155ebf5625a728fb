#include "common/dos/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>

#include "common/dos/dosfs.h"
#include "common/dos/printer.h"
#include "common/dos/replace.h"
#include "common/dos/text_search.h"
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
      // Written over from the start and cut to its new length at the close,
      // not cut to nothing at the open: a file cut to nothing and written
      // again is written out to the disk at its close (ext4 guards against
      // lost data so), a wait of milliseconds on every area opened.
      flags |= O_WRONLY | O_CREAT | O_NOFOLLOW;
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
  if (mode == FileMode::Append || mode == FileMode::Output) {
    struct stat st;
    off_t size = ::fstat(f.fd_, &st) == 0 ? st.st_size : -1;
    if (mode == FileMode::Append) f.append_from_ = size;
    if (mode == FileMode::Output) f.old_size_ = size < 0 ? 0 : size;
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
  old_size_ = o.old_size_;
  written_ = o.written_;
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
  line_off_ = o.line_off_;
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
    if (WriteAll(fd_, buf_.data(), buf_.size())) {
      written_ += static_cast<off_t>(buf_.size());
      EndAtWritten();
    } else {
      CutBack();
    }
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
  // Bytes of a long line dropped from the buffer: past the line, in_[k] is
  // the file's byte in_off_ + k + dropped.
  size_t dropped = 0;
  for (;;) {
    const char* base = in_.get();
    size_t n = in_len_;
    size_t i = FindLineEnd(base, from, n);
    if (i < n && !(base[i] == '\r' && i + 1 == n && !at_end_)) {
      line = std::string_view(base + start, std::min(i - start, kMaxLine));
      size_t next = i + 1;
      if (base[i] == '\r' && next < n && base[next] == '\n') ++next;
      pos_ = next;
      line_off_ = in_off_ + static_cast<off_t>(start);
      in_off_ += static_cast<off_t>(dropped);
      return true;
    }
    if (at_end_ && i >= n) {
      if (start >= n) return false;
      line = std::string_view(base + start, std::min(n - start, kMaxLine));
      pos_ = n;
      line_off_ = in_off_ + static_cast<off_t>(start);
      in_off_ += static_cast<off_t>(dropped);
      return true;
    }
    // The line goes on beyond the buffer: keep it and read more. The scan
    // goes on where it stopped, so a long line is looked at only once.
    // Past kMaxLine only its first kMaxLine bytes stay: what was scanned
    // beyond them is dropped (but a CR at the end, whose LF may follow).
    if (n - start > kMaxLine) {
      if (CutAtCtrlZ(n)) continue;  // what is dropped must not hide the file's end
      size_t keep = start + kMaxLine;
      i = keep;
      if (base[n - 1] == '\r') in_[keep++] = '\r';
      dropped += n - keep;
      in_len_ = keep;
      unchecked_ = std::min(unchecked_, in_len_);
    }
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
    const char* hit = to_ctrl_z ? FindInTextToCtrlZ(base + scan, base + n, needle)
                                : FindInText(base + scan, base + n, needle);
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
      bool long_line = start == pos_ && long_start_ >= 0;
      // Only what is kept of a line counts: a match past its first
      // kMaxLine bytes is none, and the line is skipped.
      off_t into = long_line ? in_off_ + static_cast<off_t>(at) - long_start_
                             : static_cast<off_t>(at - start);
      if (into + static_cast<off_t>(needle.size()) > static_cast<off_t>(kMaxLine)) {
        long_start_ = -1;
        if (!TakeLine(start, line) || (pos_ >= in_len_ && !Fill(!to_ctrl_z))) return false;
        scan = tail = pos_;
        continue;
      }
      if (long_line) return RereadLine(line);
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
      line_off_ = in_off_ + static_cast<off_t>(pos_);
      pos_ = cut;
      return true;
    }
    // No line end in a buffer that holds more than a kept line: the line
    // is cut, the rest of it skipped.
    if (!at_end_ && in_len_ - pos_ > kMaxLine) return TakeLine(pos_, lines);
    if (!Fill() && pos_ >= in_len_) return false;
  }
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

void TextFile::Seek(off_t offset) {
  if (fd_ < 0 || mode_ != FileMode::Input) Raise(ErrCode::BadFileName, name_);
  if (::lseek(fd_, offset, SEEK_SET) < 0) RaiseErrno(errno, name_);
  in_off_ = offset;
  in_len_ = pos_ = unchecked_ = 0;
  at_end_ = false;
  long_start_ = -1;
}

FileStamp TextFile::Stamp() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return {};
  return FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), st.st_size,
                   static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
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
  if (mode_ == FileMode::Output) {
    EndAtWritten();
    return;
  }
  if (mode_ != FileMode::Append || append_from_ < 0) return;
  while (::ftruncate(fd_, append_from_) != 0 && errno == EINTR) {
  }
}

// Output: what the old file held past what this opening wrote goes; false
// when it cannot be cut.
bool TextFile::EndAtWritten() noexcept {
  if (old_size_ <= written_) return true;
  int r;
  while ((r = ::ftruncate(fd_, written_)) != 0 && errno == EINTR) {
  }
  if (r == 0) old_size_ = written_;
  return r == 0;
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
  written_ += static_cast<off_t>(buf_.size());
  buf_.clear();
}

void TextFile::Close() {
  if (fd_ < 0) return;
  if (mode_ != FileMode::Input) {
    try {
      Flush();
      if (!EndAtWritten()) RaiseErrno(errno, name_);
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
