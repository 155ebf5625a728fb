// Text files of the platform: opened by DOS name (or host path), read line by
// line (CR LF, LF or CR end a line; Ctrl-Z ends the file), written with CR LF.
// Every failure raises the run-time error with the name that failed. The
// printer "LPT1" opens like a file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/dos/text_search.h"

enum class FileMode {
  Input,
  Output,   // replaces what the file held; like Append, never opened through a symbolic link
  Append,   // what is written between the open and Close lands whole or not at all
  Replace,  // written to a temporary beside, renamed over the old file on Close
            // (dos::BeginReplace: the file's mode kept, links written through)
};

// What tells one state of a file from another: which file it is, its size
// and its modification time.
struct FileStamp {
  uint64_t device = 0, inode = 0;
  int64_t size = -1;
  int64_t mtime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

class TextFile {
 public:
  static TextFile Open(std::string_view name, FileMode mode);
  TextFile() = default;
  TextFile(TextFile&& other) noexcept;
  TextFile& operator=(TextFile&& other) noexcept;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();  // closes quietly (a Replace file not closed is discarded)

  // Input is read this much at a time: small enough that the bytes read are
  // still in the processor's cache when they are searched.
  static constexpr size_t kReadChunk = 1 << 16;
  // What is kept of a line: its first 64 KB, more than any slice the site
  // configuration can name (DEBUT_LIGNE and FIN_LIGNE are 16-bit) and any
  // name a screen or the tag list shows. The rest of a longer line is read
  // and dropped, so memory never follows the longest line.
  static constexpr size_t kMaxLine = 1 << 16;

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }

  // Reading. Every line read is cut to kMaxLine bytes.
  bool Eof();
  std::string ReadLine();  // raises "Input past end of file" at the end
  // The next line as a view into the buffer, valid until the next call;
  // false at the end of the file.
  bool NextLine(std::string_view& line);
  // Skips to the next line that contains `needle` (with an empty needle, the
  // next non-empty line); false at the end of the file.
  bool NextLineContaining(std::string_view needle, std::string_view& line);
  // The next run of whole lines as they stand in the buffer, line ends
  // included (the file's last line may lack its end), valid until the next
  // call; false at the end of the file. A line longer than kMaxLine that
  // the buffer cannot hold comes as a run of its own: its first kMaxLine
  // bytes, without a line end. A CR that ends a run is never
  // followed by an LF in the next one. The buffer is first filled to hold
  // `at_least` bytes when the file has them.
  bool NextLines(std::string_view& lines, size_t at_least = 0);
  // The byte of the file that the next read starts at.
  off_t Offset() const { return in_off_ + static_cast<off_t>(pos_); }

  // Where in the file the line (or the run) read last starts.
  off_t LineOffset() const { return line_off_; }
  // Reading goes on at `offset`, the start of a line.
  void Seek(off_t offset);
  // The open file as it is now ({} when it cannot be told).
  FileStamp Stamp() const;

  // Writing.
  void Write(std::string_view text);
  void WriteLine(std::string_view text);

  // Closes; a failure to write out, rename or print raises.
  void Close();

 private:
  // Reads more input; false when nothing more comes. Without
  // look_for_ctrl_z the bytes read are left for the caller to look at.
  bool Fill(bool look_for_ctrl_z = true);
  bool CutAtCtrlZ(size_t upto);
  bool TakeLine(size_t start, std::string_view& line);
  bool RereadLine(std::string_view& line);
  void Flush();
  void Register();
  void Unregister();
  void Discard() noexcept;
  void CutBack() noexcept;
  bool EndAtWritten() noexcept;

  int fd_ = -1;
  pid_t child_ = -1;           // the printer command when LPT1 is a pipe
  bool printer_utf8_ = false;  // LPT1 taking UTF-8: each text is turned into it
  // Append: the file's size at the open. A write that fails cuts the file
  // back to it, so what one opening appends is on disk whole or not at all.
  off_t append_from_ = -1;
  // Output: the old file's size at the open (-1: not a file written over)
  // and the bytes written since; the close cuts the file to the latter.
  off_t old_size_ = -1;
  off_t written_ = 0;
  FileMode mode_ = FileMode::Input;
  std::string name_;            // the name as the program gave it
  std::string host_;            // host path of the file
  std::string temp_;            // Replace: the file written beside
  std::string buf_;             // pending output
  std::unique_ptr<char[]> in_;  // input: in_len_ bytes read, room for in_cap_
  size_t in_len_ = 0;
  size_t in_cap_ = 0;
  off_t in_off_ = 0;       // place of in_[0] in the file
  off_t long_start_ = -1;  // NextLineContaining: where a long line began
  off_t line_off_ = 0;     // where the line or run read last began
  size_t pos_ = 0;         // next unread byte of in_
  size_t unchecked_ = 0;   // in_[unchecked_, in_len_) not yet looked at for a Ctrl-Z
  bool at_end_ = false;    // no more input beyond in_
  std::string line_;       // ReadLine's copy
  friend void CloseAllFiles();
};

// Closes every open file (the error trap), without raising.
void CloseAllFiles();

// Tests only: called when a Replace file is written out, just before it is
// synced and takes the old file's place (a test kills the writer there).
extern void (*TextFileBeforeReplace)();
