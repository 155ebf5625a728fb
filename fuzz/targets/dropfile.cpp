// The drop-file reader on any bytes, under each name a BBS gives the file:
// it reads the file or refuses it in one line. A refusal leaves the record
// as it was and its line holds no control byte (it goes to a terminal);
// what it reads lies in each field's range, and the notes of the fields
// that took their default hold no control byte either (they go to the
// sysop's log); the same lines with other line ends, or with anything
// after a Ctrl-Z, read the same.
#include "main/dropfile.h"

#include <string>

#include "fuzz/fuzz_support.h"

namespace {

struct Result {
  bool ok = false;
  DropFile drop;
  std::string error;
};

std::string Describe(const Result& r) {
  if (!r.ok) return "refused: " + Shown(r.error);
  const DropFile& d = r.drop;
  return "read: kind " + std::to_string(static_cast<int>(d.kind)) + " comm " +
         std::to_string(d.comm_type) + " handle " + std::to_string(d.handle) + " node " +
         std::to_string(d.node) + " minutes " + std::to_string(d.minutes_left) + " ansi " +
         std::to_string(d.ansi) + " page " + std::to_string(d.page_length);
}

bool Same(const Result& a, const Result& b) {
  const DropFile &x = a.drop, &y = b.drop;
  return a.ok == b.ok && a.error == b.error && x.kind == y.kind && x.comm_type == y.comm_type &&
         x.handle == y.handle && x.node == y.node && x.minutes_left == y.minutes_left &&
         x.ansi == y.ansi && x.page_length == y.page_length && x.alias == y.alias &&
         x.defaulted == y.defaulted;
}

Result Read(std::string_view name, std::string_view bytes) {
  Result r;
  r.drop.node = 12345;  // a refusal must leave it so
  r.ok = ParseDropFile(name, bytes, r.drop, r.error);
  return r;
}

void CheckOne(const Result& r) {
  if (!r.ok) {
    FUZZ_CHECK(!r.error.empty(), Describe(r));
    FUZZ_CHECK(r.drop.node == 12345, "a refusal changed the record: " + Describe(r));
    for (char c : r.error) {
      auto b = static_cast<unsigned char>(c);
      FUZZ_CHECK(b >= 0x20 && b != 0x7F, "a control byte in the refusal: " + Describe(r));
    }
    return;
  }
  const DropFile& d = r.drop;
  FUZZ_CHECK(d.comm_type >= 0 && d.comm_type <= 2, Describe(r));
  FUZZ_CHECK(d.handle >= -1 && d.handle <= (1 << 20), Describe(r));
  FUZZ_CHECK(d.node >= -1 && d.node <= 999, Describe(r));
  FUZZ_CHECK(d.minutes_left >= -1 && d.minutes_left <= 1000000, Describe(r));
  FUZZ_CHECK(d.page_length >= 0 && d.page_length <= 999, Describe(r));
  for (const std::string& note : d.defaulted)
    for (char c : note) {
      auto b = static_cast<unsigned char>(c);
      FUZZ_CHECK(b >= 0x20 && b != 0x7F, "a control byte in a note: " + Shown(note));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"DOOR32.SYS", "door.sys", "/bbs/node3/DROP.TXT",
                                       "drop\x1b[2J"};
  static const char* const kEnds[] = {"\r\n", "\n"};
  Input in(data, size);
  uint8_t how = in.Byte();
  std::string_view name = kNames[how % 4];
  std::string_view text = in.Take(in.Size() - std::min<size_t>(in.Size(), how >> 4));
  std::string_view tail = in.Rest();  // what goes after a Ctrl-Z

  Result first = Read(name, text);
  CheckOne(first);

  // A lone CR is part of a line here (only LF ends one), so the lines are
  // rebuilt only when there is none.
  if (text.find('\r') == std::string_view::npos && text.find('\x1a') == std::string_view::npos) {
    std::string rebuilt;
    size_t start = 0;
    while (start < text.size()) {
      size_t lf = text.find('\n', start);
      size_t end = lf == std::string_view::npos ? text.size() : lf;
      rebuilt += std::string(text.substr(start, end - start)) + kEnds[(how >> 2) % 2];
      start = end + 1;
    }
    Result again = Read(name, rebuilt);
    FUZZ_CHECK(Same(again, first),
               "other line ends: " + Describe(again) + " vs " + Describe(first));
  }

  std::string cut = std::string(text) + '\x1a' + std::string(tail);
  Result after_eof = Read(name, cut);
  FUZZ_CHECK(Same(after_eof, first),
             "after Ctrl-Z: " + Describe(after_eof) + " vs " + Describe(first));
  return 0;
}
