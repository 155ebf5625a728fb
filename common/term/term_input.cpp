#include "common/term/term_input.h"

#include <algorithm>

#include "common/cp437.h"

namespace {

constexpr unsigned char kEsc = 0x1B;
// A control sequence longer than this is garbage.
constexpr size_t kMaxSequence = 64;

// PC scan codes of the extended keys.
constexpr int kScanUp = 72, kScanDown = 80, kScanLeft = 75, kScanRight = 77;
constexpr int kScanPgUp = 73, kScanPgDn = 81, kScanHome = 71, kScanEnd = 79;
constexpr int kScanIns = 82, kScanDel = 83, kScanF1 = 59;

// The key of a final byte shared by CSI and SS3 forms (arrows, Home, End,
// F1-F4), or 0.
int ScanOfFinal(char f) {
  switch (f) {
    case 'A':
      return kScanUp;
    case 'B':
      return kScanDown;
    case 'C':
      return kScanRight;
    case 'D':
      return kScanLeft;
    case 'H':
      return kScanHome;
    case 'F':
      return kScanEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return kScanF1 + (f - 'P');
    default:
      return 0;
  }
}

// The key of a "CSI n ~" sequence (VT and xterm editing and function keys).
int ScanOfTilde(int n) {
  switch (n) {
    case 1:
    case 7:
      return kScanHome;
    case 2:
      return kScanIns;
    case 3:
      return kScanDel;
    case 4:
    case 8:
      return kScanEnd;
    case 5:
      return kScanPgUp;
    case 6:
      return kScanPgDn;
    default:
      break;
  }
  if (n >= 11 && n <= 15) return kScanF1 + (n - 11);      // F1-F5
  if (n >= 17 && n <= 21) return kScanF1 + 5 + (n - 17);  // F6-F10
  return 0;
}

// The first number of a parameter string ("15;2" gives 15); -1 when the
// string does not start with digits, 0 when it is empty.
int FirstNumber(std::string_view params) {
  if (params.empty() || params[0] == ';') return 0;
  int n = 0;
  size_t i = 0;
  for (; i < params.size() && params[i] >= '0' && params[i] <= '9' && i < 5; ++i)
    n = n * 10 + (params[i] - '0');
  if (i == 0) return -1;
  return n;
}

bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

}  // namespace

void InputParser::Feed(std::string_view bytes, double now) {
  if (bytes.empty()) return;
  buf_.append(bytes);
  last_feed_ = now;
  Parse();
}

void InputParser::Parse() {
  size_t pos = 0;
  while (pos < buf_.size()) {
    if (skipping_) {
      // Inside an overlong sequence: drop up to and including its final byte.
      unsigned char c = static_cast<unsigned char>(buf_[pos]);
      if (c >= 0x20 && c <= 0x3F) {
        ++pos;
        continue;
      }
      skipping_ = false;
      if (c >= 0x40 && c <= 0x7E) ++pos;
      continue;
    }
    size_t used = ParseOne(std::string_view(buf_).substr(pos));
    if (used == 0) break;
    pos += used;
  }
  buf_.erase(0, pos);
}

std::string InputParser::NextKey(double now) {
  // An unfinished tail that saw no follow-up in time: a lone ESC is the
  // Escape key, anything else was not a key and goes.
  if (now - last_feed_ >= kEscapeWait) {
    if (buf_.size() == 1 && static_cast<unsigned char>(buf_[0]) == kEsc) keys_.push_back("\x1b");
    buf_.clear();
    skipping_ = false;
  }
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void InputParser::StepMouse() {
  // Motions collapse into one step; a button change is a step of its own,
  // so the position a drag reached is seen before the release.
  bool applied = false;
  while (!reports_.empty()) {
    const Report& r = reports_.front();
    if (r.button_change && applied) break;
    mouse_ = r.state;
    applied = true;
    bool change = r.button_change;
    reports_.pop_front();
    if (change) break;
  }
}

void InputParser::SetMouseLimits(int cols, int rows) {
  max_col_ = std::max(1, cols);
  max_row_ = std::max(1, rows);
}

void InputParser::Clear() {
  buf_.clear();
  skipping_ = false;
  keys_.clear();
  reports_.clear();
  target_buttons_ = mouse_.buttons = 0;
}

size_t InputParser::ParseOne(std::string_view s) {
  unsigned char b = static_cast<unsigned char>(s[0]);
  if (b == kEsc) return ParseEscape(s);
  if (b < 0x80 || cp437_input_) {
    PushByte(b);
    return 1;
  }
  return ParseUtf8(s);
}

void InputParser::PushByte(unsigned char b) {
  switch (b) {
    case 0:  // NUL would read as the start of an extended key
      return;
    case '\n':  // some terminals send LF for Enter
    case '\r':
      keys_.push_back("\r");
      return;
    case 0x7F:  // DEL and ^H are both Backspace
    case 0x08:
      keys_.push_back("\b");
      return;
    default:
      keys_.push_back(std::string(1, static_cast<char>(b)));
  }
}

void InputParser::PushExtended(int scan) {
  if (scan == 0) return;
  keys_.push_back(std::string(1, '\0') + static_cast<char>(scan));
}

size_t InputParser::ParseEscape(std::string_view s) {
  if (s.size() < 2) return 0;  // maybe the start of a sequence: wait
  if (s[1] == '[') return ParseCsi(s);
  if (s[1] == 'O') return ParseSs3(s);
  // ESC before anything else is the Escape key; the rest is read on its own.
  keys_.push_back("\x1b");
  return 1;
}

size_t InputParser::ParseSs3(std::string_view s) {
  // ESC O [digits] final: arrows, Home, End, F1-F4 in application mode.
  size_t i = 2;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (++i >= kMaxSequence) {
      skipping_ = true;
      return i;
    }
  }
  if (i >= s.size()) return 0;
  unsigned char f = static_cast<unsigned char>(s[i]);
  if (f < 0x40 || f > 0x7E) return i;  // broken: drop it, keep the byte
  PushExtended(ScanOfFinal(static_cast<char>(f)));
  return i + 1;
}

size_t InputParser::ParseCsi(std::string_view s) {
  // The Linux console sends F1-F5 as ESC [ [ A .. ESC [ [ E.
  if (s.size() >= 3 && s[2] == '[') {
    if (s.size() < 4) return 0;
    if (s[3] >= 'A' && s[3] <= 'E') PushExtended(kScanF1 + (s[3] - 'A'));
    return 4;
  }
  // Parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, final 0x40-0x7E.
  size_t i = 2;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x40 && c <= 0x7E) {
      DispatchCsi(s.substr(2, i - 2), static_cast<char>(c));
      return i + 1;
    }
    if (c < 0x20 || c > 0x3F) return i;  // not a sequence byte: drop what came before
    if (++i >= kMaxSequence) {
      skipping_ = true;  // garbage: drop it instead of buffering without end
      return i;
    }
  }
  return 0;
}

void InputParser::DispatchCsi(std::string_view params, char final_byte) {
  if (!params.empty() && params[0] == '<') {
    if (final_byte == 'M' || final_byte == 'm') ParseMouse(params.substr(1), final_byte == 'm');
    return;
  }
  int n = FirstNumber(params);
  if (final_byte == '~') {
    if (n > 0) PushExtended(ScanOfTilde(n));
    return;
  }
  // "CSI A" or with a modifier "CSI 1;5A": the plain key either way.
  if (n == 0 || n == 1) PushExtended(ScanOfFinal(final_byte));
  // Anything else (unknown or unwanted report) is swallowed.
}

void InputParser::ParseMouse(std::string_view params, bool release) {
  // SGR report: button;column;row, each a short decimal number.
  int field[3] = {0, 0, 0};
  int count = 0, digits = 0;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      if (++digits > 5 || count >= 3) return;
      field[count] = field[count] * 10 + (c - '0');
    } else if (c == ';' && digits > 0 && count < 2) {
      ++count;
      digits = 0;
    } else {
      return;  // malformed: swallowed
    }
  }
  if (count != 2 || digits == 0 || field[1] < 1 || field[2] < 1) return;
  int code = field[0];
  if (code & 64) return;  // wheel: the driver has none
  int col = std::min(field[1], max_col_);
  int row = std::min(field[2], max_row_);
  int before = target_buttons_;
  if (!(code & 32)) {                                         // a press or a release, not a motion
    int bit = (code & 3) == 0 ? 1 : (code & 3) == 2 ? 2 : 0;  // middle button ignored
    if (release) {
      target_buttons_ &= ~bit;
    } else {
      target_buttons_ |= bit;
    }
  }
  Report r;
  r.state = MouseState{target_buttons_, (col - 1) * 8, (row - 1) * 8};
  r.button_change = target_buttons_ != before;
  reports_.push_back(r);
}

size_t InputParser::ParseUtf8(std::string_view s) {
  unsigned char lead = static_cast<unsigned char>(s[0]);
  size_t len = lead >= 0xC2 && lead <= 0xDF   ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;
  if (len == 0) return 1;  // not a lead byte: dropped
  char32_t u = lead & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) {
    if (i >= s.size()) return 0;  // the rest is still on its way
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (!IsContinuation(c)) return i;  // broken: drop it, keep the byte
    u = (u << 6) | (c & 0x3F);
  }
  constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (u < kMin[len] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return len;
  // Only printable cp437 characters are typed: a glyph of a control byte
  // ("←" is 27) must not act as Escape.
  int b = Cp437FromUnicode(u);
  if (b >= 0x80) PushByte(static_cast<unsigned char>(b));
  return len;
}
