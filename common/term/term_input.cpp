#include "common/term/term_input.h"

#include <algorithm>

#include "common/charset.h"
#include "common/cp437.h"

namespace {

constexpr unsigned char kEsc = 0x1B;
// A control sequence longer than this is garbage.
constexpr size_t kMaxSequence = 64;
// The end of a bracketed paste.
constexpr std::string_view kPasteEnd = "\x1b[201~";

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

// The three decimal fields of a mouse report ("0;12;5"); false when
// malformed.
bool ThreeFields(std::string_view params, int (&field)[3]) {
  int count = 0, digits = 0;
  field[0] = field[1] = field[2] = 0;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      if (++digits > 5) return false;
      field[count] = field[count] * 10 + (c - '0');
    } else if (c == ';' && digits > 0 && count < 2) {
      ++count;
      digits = 0;
    } else {
      return false;
    }
  }
  return count == 2 && digits > 0;
}

// One value of an X10 report: a byte, or (1005) a two-byte UTF-8
// character where the bytes form one. False while the value is incomplete.
bool ReadX10Value(std::string_view s, size_t& pos, int& value) {
  if (pos >= s.size()) return false;
  unsigned char b = static_cast<unsigned char>(s[pos]);
  if (b >= 0xC2 && b <= 0xDF) {
    if (pos + 1 >= s.size()) return false;
    unsigned char c = static_cast<unsigned char>(s[pos + 1]);
    if (IsContinuation(c)) {
      value = ((b & 0x1F) << 6) | (c & 0x3F);
      pos += 2;
      return true;
    }
  }
  value = b;
  ++pos;
  return true;
}

// What the escape sequence at the front of `s` is: 1 a mouse report (SGR,
// X10, 1005, 1015) or the start of a paste, 0 anything else, -1 not known
// until more bytes come.
int ClassifySequence(std::string_view s) {
  if (s.size() < 2) return -1;
  if (s[1] != '[') return 0;
  if (s.size() < 3) return -1;
  if (s[2] == '<' || s[2] == 'M') return 1;
  size_t i = 2;
  while (i < s.size() && i < kMaxSequence && s[i] >= 0x20 && s[i] <= 0x3F) ++i;
  if (i >= kMaxSequence) return 0;
  if (i >= s.size()) return -1;
  if (s[i] == 'M') return 1;
  return s[i] == '~' && s.substr(2, i - 2) == "200" ? 1 : 0;
}

}  // namespace

void InputParser::Feed(std::string_view bytes, double now) {
  if (bytes.empty()) return;
  // What waited past its time is settled before the new bytes join it: an
  // ESC that came alone long before is Escape, not the start of a chord.
  ResolveTimedOut(now);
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
    std::string_view rest = std::string_view(buf_).substr(pos);
    size_t used = paste_ ? ParsePaste(rest) : ParseOne(rest);
    if (used == 0) break;
    pos += used;
  }
  buf_.erase(0, pos);
}

// ESC [ or ESC O (also after the ESC of an Alt chord): the rest of the
// sequence is still to come, however long it takes.
bool InputParser::SequenceBegun() const {
  if (buf_.size() < 2 || static_cast<unsigned char>(buf_[0]) != kEsc) return false;
  size_t i = static_cast<unsigned char>(buf_[1]) == kEsc ? 2 : 1;
  return i < buf_.size() && (buf_[i] == '[' || buf_[i] == 'O');
}

double InputParser::Deadline() const {
  if (buf_.empty() || paste_ || SequenceBegun()) return -1;
  return last_feed_ + kEscapeWait;
}

void InputParser::ResolveTimedOut(double now) {
  // A tail that saw no follow-up in time: a lone ESC is the Escape key;
  // ESC ESC (Alt+Escape) or a broken character goes. A sequence that has
  // begun waits for its end.
  if (buf_.empty() || paste_ || SequenceBegun() || now < last_feed_ + kEscapeWait) return;
  if (buf_.size() == 1 && static_cast<unsigned char>(buf_[0]) == kEsc) {
    PushKey("\x1b");
  } else if (cp437_input_ && static_cast<unsigned char>(buf_[0]) >= 0x80) {
    // cp437 letters that only looked like the start of a UTF-8 character.
    for (char c : buf_) PushByte(static_cast<unsigned char>(c));
  }
  buf_.clear();
}

std::string InputParser::NextKey(double now) {
  ResolveTimedOut(now);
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

void InputParser::SettleMouse() {
  while (!reports_.empty()) {
    mouse_ = reports_.front().state;
    reports_.pop_front();
  }
}

void InputParser::SetMouseLimits(int cols, int rows) {
  max_col_ = std::max(1, cols);
  max_row_ = std::max(1, rows);
}

void InputParser::Clear() {
  buf_.clear();
  skipping_ = false;
  paste_ = false;
  muted_ = 0;
  keys_.clear();
  reports_.clear();
  target_buttons_ = mouse_.buttons = 0;
}

size_t InputParser::ParseOne(std::string_view s) {
  unsigned char b = static_cast<unsigned char>(s[0]);
  if (b == kEsc) return ParseEscape(s);
  if (b < 0x80) {
    PushByte(b);
    return 1;
  }
  return cp437_input_ ? ParseHighByte(s) : ParseUtf8(s, true);
}

// A byte above 127 from a cp437 terminal: a cp437 letter, unless it starts a
// whole UTF-8 character that is one (a UTF-8 caller's "é"); a pair of cp437
// letters that reads as such a character is far less likely than the
// letter itself.
size_t InputParser::ParseHighByte(std::string_view s) {
  unsigned char lead = static_cast<unsigned char>(s[0]);
  size_t len = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : 0;
  char32_t u = lead & (0x7F >> len);
  size_t i = 1;
  for (; len > 0 && i < len && i < s.size() && IsContinuation(static_cast<unsigned char>(s[i]));
       ++i)
    u = (u << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  if (len > 0 && i == s.size() && i < len) return 0;  // the rest may be on its way
  if (len > 0 && i == len && u >= (len == 2 ? 0x80u : 0x800u)) {
    // A UTF-8 caller's character: its cp437 letter, or nothing (as on a
    // UTF-8 terminal) when cp437 has none or only a control byte's glyph.
    int b = Cp437FromUnicode(u);
    if (b >= 0x80) PushByte(static_cast<unsigned char>(b));
    if (b < 0) PushNearest(s.substr(0, len));
    return len;
  }
  PushByte(lead);
  return 1;
}

// While a text field reads (pastes are typed then), a character with no
// cp437 cell is typed as its nearest letters, as a listing's text is
// decoded: "CHÂTEAUX" stays CHATEAUX, not CHTEAUX. Elsewhere it stays
// dropped, so "À" never acts as a menu's A; nor is an unknown one typed
// as "?", a wildcard.
void InputParser::PushNearest(std::string_view utf8) {
  if (!accept_paste_) return;
  std::string cells = DecodeLine(utf8, TextCharset::kUtf8);
  if (cells == "?") return;
  for (char c : cells) PushByte(static_cast<unsigned char>(c));
}

void InputParser::PushKey(std::string key) {
  if (Full()) {
    bool quit = key == "\x1b" || key == "q" || key == "Q";
    if (!quit || keys_.size() >= kMaxKeys + kQuitReserve) return;
  }
  keys_.push_back(std::move(key));
}

void InputParser::PushByte(unsigned char b) {
  if (muted_) return;
  switch (b) {
    case 0:  // NUL would read as the start of an extended key
      return;
    case '\n':  // some terminals send LF for Enter
    case '\r':
      PushKey("\r");
      return;
    case 0x7F:  // DEL and ^H are both Backspace
    case 0x08:
      PushKey("\b");
      return;
    default:
      PushKey(std::string(1, static_cast<char>(b)));
  }
}

void InputParser::PushExtended(int scan) {
  if (scan == 0 || muted_) return;
  PushKey(std::string(1, '\0') + static_cast<char>(scan));
}

size_t InputParser::ParseEscape(std::string_view s) {
  if (s.size() < 2) return 0;  // a lone ESC so far: NextKey decides after the wait
  unsigned char b = static_cast<unsigned char>(s[1]);
  if (b == '[') return ParseCsi(s);
  if (b == 'O') return ParseSs3(s);
  // A lone Escape held back and sent with the next key (GNU screen while
  // the mouse is on, a link that packs keys together): Escape, then the
  // byte as a key of its own, or a second Escape.
  bool printable = b >= 0x20 && b != 0x7F && (b < 0x80 || cp437_input_);
  if (escape_joins_key_ && (printable || b == kEsc)) {
    if (!muted_) PushKey("\x1b");
    return 1;
  }
  // Anything else after ESC is an Alt chord: one key that no screen acts
  // on, so it is dropped whole (never Escape and then the byte).
  if (b == kEsc) {
    if (s.size() < 3) return 0;
    if (s[2] != '[' && s[2] != 'O') return 2;  // Alt+Escape
    // A mouse report or a paste is never part of a chord: the ESC before
    // it is the Escape key, pressed just before the mouse moved or the paste.
    int kind = ClassifySequence(s.substr(1));
    if (kind < 0) return 0;
    if (kind > 0) {
      if (!muted_) PushKey("\x1b");
      return 1;
    }
    // Alt with a cursor or function key: the whole sequence goes.
    ++muted_;
    size_t used = ParseEscape(s.substr(1));
    --muted_;
    return used == 0 ? 0 : used + 1;
  }
  if (b >= 0x80 && !cp437_input_) {
    size_t used = ParseUtf8(s.substr(1), false);
    return used == 0 ? 0 : used + 1;
  }
  return 2;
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
  if (s.size() >= 3 && s[2] == '[') {
    // The Linux console sends F1-F5 as ESC [ [ A .. ESC [ [ E.
    if (s.size() < 4) return 0;
    if (s[3] >= 'A' && s[3] <= 'E') PushExtended(kScanF1 + (s[3] - 'A'));
    return 4;
  }
  if (s.size() >= 3 && s[2] == 'M') return ParseX10(s);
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

size_t InputParser::ParseX10(std::string_view s) {
  // ESC [ M then the button, column and row, each 32 + the value: a byte
  // (X10) or a UTF-8 character (1005).
  size_t pos = 3;
  int b = 0, x = 0, y = 0;
  if (!ReadX10Value(s, pos, b) || !ReadX10Value(s, pos, x) || !ReadX10Value(s, pos, y)) return 0;
  MouseEvent(b - 32, x - 32, y - 32, false, false);
  return pos;
}

void InputParser::DispatchCsi(std::string_view params, char final_byte) {
  if (!params.empty() && params[0] == '<') {
    if (final_byte == 'M' || final_byte == 'm') ParseSgrMouse(params.substr(1), final_byte == 'm');
    return;
  }
  if (final_byte == 'M') {
    ParseUrxvtMouse(params);
    return;
  }
  int n = FirstNumber(params);
  if (final_byte == '~') {
    if (n == 200) {
      paste_ = true;
    } else if (n > 0) {
      PushExtended(ScanOfTilde(n));
    }
    return;
  }
  if (bbs_keys_ && n == 0) {
    // The ANSI-BBS forms: End, PgUp, PgDn without a number.
    int scan = final_byte == 'K'   ? kScanEnd
               : final_byte == 'V' ? kScanPgUp
               : final_byte == 'U' ? kScanPgDn
                                   : 0;
    if (scan) {
      PushExtended(scan);
      return;
    }
  }
  // "CSI A" or with a modifier "CSI 1;5A": the plain key either way.
  if (n == 0 || n == 1) PushExtended(ScanOfFinal(final_byte));
  // Anything else (unknown or unwanted report) is swallowed.
}

void InputParser::ParseSgrMouse(std::string_view params, bool release) {
  // SGR report: button;column;row, each a short decimal number.
  int field[3];
  if (ThreeFields(params, field)) MouseEvent(field[0], field[1], field[2], true, release);
}

void InputParser::ParseUrxvtMouse(std::string_view params) {
  // 1015 report: 32 + button;column;row in decimal.
  int field[3];
  if (ThreeFields(params, field)) MouseEvent(field[0] - 32, field[1], field[2], false, false);
}

void InputParser::MouseEvent(int code, int col, int row, bool sgr, bool release) {
  if (code < 0 || col < 1 || row < 1) return;  // malformed: swallowed
  if (code & 64) {
    // The wheel: one notch is one Up or Down key; it has no release.
    if (release || (code & 32)) return;
    if ((code & 3) == 0) PushExtended(kScanUp);
    if ((code & 3) == 1) PushExtended(kScanDown);
    return;
  }
  if (code & 128) return;  // buttons 8 to 11: the driver has none
  col = std::min(col, max_col_);
  row = std::min(row, max_row_);
  int before = target_buttons_;
  if (!(code & 32)) {  // a press or a release, not a motion
    int low = code & 3;
    if (low == 3 && !sgr) {
      target_buttons_ = 0;  // the old forms do not say which button went up
    } else {
      int bit = low == 0 ? 1 : low == 2 ? 2 : 0;  // middle button ignored
      if (release) {
        target_buttons_ &= ~bit;
      } else {
        target_buttons_ |= bit;
      }
    }
  }
  Report r;
  r.state = MouseState{target_buttons_, (col - 1) * 8, (row - 1) * 8};
  r.button_change = target_buttons_ != before;
  ++reports_taken_;
  if (Full()) {
    // Keys are being dropped: the report is not kept either, only its state.
    reports_.clear();
    mouse_ = r.state;
    return;
  }
  if (reports_.size() >= kMaxReports) {
    // Nobody reads the mouse (a line editor is open): the oldest report
    // is applied unseen rather than kept without bound.
    mouse_ = reports_.front().state;
    reports_.pop_front();
  }
  reports_.push_back(r);
}

size_t InputParser::ParsePaste(std::string_view s) {
  // The pasted text up to the end marker; a tail that may be the start of
  // the marker waits for more bytes.
  size_t end = s.find(kPasteEnd);
  size_t limit = end == std::string_view::npos ? s.size() : end;
  if (end == std::string_view::npos) {
    for (size_t k = std::min(kPasteEnd.size() - 1, s.size()); k > 0; --k) {
      if (s.substr(s.size() - k) == kPasteEnd.substr(0, k)) {
        limit = s.size() - k;
        break;
      }
    }
  }
  size_t i = 0;
  while (i < limit) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x20 || b == 0x7F) {
      ++i;  // a paste never delivers a control byte: a newline is not Enter
      continue;
    }
    if (b < 0x80 || cp437_input_) {
      if (accept_paste_) PushByte(b);
      ++i;
      continue;
    }
    size_t used = ParseUtf8(s.substr(i, limit - i), accept_paste_);
    if (used == 0) {
      if (end != std::string_view::npos) i = limit;  // cut short by the end
      break;
    }
    i += used;
  }
  if (end != std::string_view::npos && i == limit) {
    paste_ = false;
    return limit + kPasteEnd.size();
  }
  return i;
}

size_t InputParser::ParseUtf8(std::string_view s, bool deliver) {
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
  if (deliver && b >= 0x80) PushByte(static_cast<unsigned char>(b));
  if (deliver && b < 0) PushNearest(s.substr(0, len));
  return len;
}
