// What the fuzz targets share: a scratch folder per process, a reader of
// the fuzz input, the line rules of the text files as a plain model, and
// the check that stops the run when a property fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every target defines this; libFuzzer or the replay driver calls it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Prints the property that failed and aborts, so libFuzzer keeps the input.
[[noreturn]] void FuzzFail(const char* file, int line, const std::string& what);
#define FUZZ_CHECK(cond, what)                                                     \
  do {                                                                             \
    if (!(cond)) FuzzFail(__FILE__, __LINE__, std::string(#cond) + ": " + (what)); \
  } while (0)

// A fresh folder of this process under TMPDIR, removed at exit.
const std::string& ScratchDir();
// Empties a folder (or creates it) and returns its path.
std::string FreshFolder(const std::string& path);
void WriteBytes(const std::string& path, std::string_view bytes);
std::string ReadBytes(const std::string& path);
// Makes `folder` the host working folder and maps drives to host folders
// ("C=/x;D=/y"), then starts the DOS layer over.
void MapDrives(const std::string& folder, const std::string& map);

// The lines of a text file by the platform's rules: CR LF, LF or CR end a
// line, a Ctrl-Z byte ends the file, a last line without an end counts;
// each is cut to what the platform keeps of a line (TextFile::kMaxLine).
std::vector<std::string> ModelLines(std::string_view bytes);

// Bytes with escapes for messages: "\x1b" shown as \x1b.
std::string Shown(std::string_view s);

// Takes the fuzz input apart from the front.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}
  uint8_t Byte() {
    if (rest_.empty()) return 0;
    uint8_t b = static_cast<uint8_t>(rest_[0]);
    rest_.remove_prefix(1);
    return b;
  }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  std::string_view Take(size_t n) {
    std::string_view s = rest_.substr(0, n);
    rest_.remove_prefix(s.size());
    return s;
  }
  std::string_view Rest() {
    std::string_view s = rest_;
    rest_ = {};
    return s;
  }
  bool Empty() const { return rest_.empty(); }
  size_t Size() const { return rest_.size(); }

 private:
  std::string_view rest_;
};
