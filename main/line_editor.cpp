// The line editor: a fixed-width field typed in overwrite mode, limited to
// the characters of its kind, with a blinking underscore for a cursor. It
// waits for Enter or Escape and reads only the keyboard.
#include "main/line_editor.h"

#include <algorithm>
#include <string_view>

#include "common/cp437.h"
#include "common/term/console.h"
#include "common/text.h"
#include "common/user_state.h"

namespace {

constexpr double kBlinkPeriod = 0.25;

struct FieldKind {
  const char* word;          // the word for an empty field; "e" + word brings content
  std::string_view allowed;  // compared with the key, upper-cased unless exact_case
  bool exact_case;
};

// The printable keys of a French keyboard, as cp437 bytes.
const std::string& AllKeys() {
  static const std::string keys =
      " &é'(-è_çà)=1234567890°+~#{[|`\\^@]}∙$£ù%*µ,?;.:/!ABCDEFGHIJKLMNOPQRSTUVWXYZ"_cp;
  return keys;
}

// Every printable cp437 byte: 32 to 126 and 128 to 255 (the search line
// takes any letter a listing may hold, whatever keyboard or link sent it).
const std::string& PrintableKeys() {
  static const std::string keys = [] {
    std::string k;
    for (int b = 32; b < 256; ++b)
      if (b != 127) k += static_cast<char>(b);
    return k;
  }();
  return keys;
}

const FieldKind& KindOf(const std::string& text) {
  static const FieldKind kKinds[] = {
      {"num", "0123456789.", true},
      {"maj", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", true},
      {"min", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", false},
      {"tot", AllKeys(), false},
      {"fic", "*?_0123456789.ABCDEFGHIJKLMNOPQRSTUVWXYZ", false},
      {"rep", "-\\0123456789.ABCDEFGHIJKLMNOPQRSTUVWXYZ", false},
      {"txt", PrintableKeys(), true},
  };
  for (const FieldKind& k : kKinds)
    if (text == k.word) return k;
  for (const FieldKind& k : kKinds)
    if (text.size() >= 4 && text[0] == 'e' && text.compare(1, 3, k.word) == 0) return k;
  return kKinds[3];
}

bool Allowed(const FieldKind& kind, const std::string& key) {
  if (key.size() != 1) return false;
  std::string k = kind.exact_case ? key : UpperAscii(key);
  return kind.allowed.find(k[0]) != std::string_view::npos;
}

struct Field {
  std::string text;  // always `width` characters
  int p = 0;         // cells before the cursor
  bool underscore = false;
  bool glyph_started = false;
  double glyph_time = 0;
};

// The glyph at the cursor: the underscore, or the character under the
// cursor (none past the last cell).
std::string Glyph(const Field& f, int width) {
  if (!f.glyph_started) return "";
  if (f.underscore) return "_";
  return f.p < width ? f.text.substr(f.p, 1) : "";
}

void Redraw(const Field& f, int column, int row, int width) {
  Console& c = Con();
  c.Locate(row, column);
  c.Print(f.text);
  c.Locate(row, column + f.p);
  c.Print(Glyph(f, width));
}

void Blink(Field& f, int column, int row, int width) {
  double now = Con().Timer();
  if (ClockSince(f.glyph_time, now) <= kBlinkPeriod) return;
  f.underscore = !f.glyph_started || !f.underscore;
  f.glyph_started = true;
  f.glyph_time = now;
  Con().Locate(row, column + f.p);
  Con().Print(Glyph(f, width));
}

enum class Edit { kNone, kRedraw, kRefused };

Edit ApplyKey(Field& f, const FieldKind& kind, const std::string& key, int width) {
  if (key.empty()) return Edit::kNone;
  if (key == "\b" && f.p >= 1) {
    f.text.erase(f.p - 1, 1);
    f.text += ' ';
    --f.p;
    return Edit::kRedraw;
  }
  if (key == std::string("\0K", 2) && f.p > 0) {
    --f.p;
    return Edit::kRedraw;
  }
  if (key == std::string("\0M", 2) && f.p < width) {
    ++f.p;
    return Edit::kRedraw;
  }
  if (!Allowed(kind, key)) return Edit::kRefused;
  // Overwrite; a full field drops the key.
  if (f.p < width) f.text[f.p++] = key[0];
  return Edit::kRedraw;
}

}  // namespace

void EditField(std::string& text, int column, int row, int width) {
  Console& c = Con();
  MouseShow();
  c.AcceptPaste(true);
  const FieldKind& kind = KindOf(text);
  Field f;
  if (!text.empty() && text[0] == 'e' && text.size() > 4) f.text = text.substr(4);
  f.text.resize(width, ' ');

  std::string result;
  for (;;) {
    // The wait for a key ends in time for the next blink.
    double now = c.Timer();
    c.WakeAt(ClockAfter(now, std::max(0.0, kBlinkPeriod - ClockSince(f.glyph_time, now))));
    std::string key = c.InKey();
    if (key == "\x1b") break;
    if (key == "\r") {
      result = f.text;
      break;
    }
    Edit e = ApplyKey(f, kind, key, width);
    if (e == Edit::kRefused) continue;
    if (e == Edit::kRedraw) Redraw(f, column, row, width);
    Blink(f, column, row, width);
  }

  size_t end = result.find_last_not_of(' ');
  result.resize(end == std::string::npos ? 0 : end + 1);
  c.Locate(row, column);
  c.PrintBlanks(width + 1);
  c.Locate(row, column);
  c.Print(result);
  c.AcceptPaste(false);
  text = result;
}
