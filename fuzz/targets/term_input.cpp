// The terminal input parser on any byte stream: keys, mouse reports of
// every form, paste brackets, fed in random splits. How the bytes are cut
// into reads must not matter: the same keys and the same mouse steps come
// out as when all arrive in one read, also when time passes between reads
// while the parser says nothing waits on time (a begun sequence waits for
// its end however late). Once its deadline has passed, nothing waits any
// more. Whatever comes in, a key is never empty (one byte, or NUL and a
// scan code), an Enter is CR, the mouse position stays inside the limits on
// whole cells, only the left and right buttons show, and nothing stays
// pending once the input has been read.
//
// Input: flags (bit 0: cp437 terminal, bit 1: paste accepted), columns,
// rows, a seed for the splits, then the bytes.
#include "common/term/term_input.h"

#include <algorithm>

#include "fuzz/fuzz_support.h"

namespace {

struct Run {
  std::vector<std::string> keys;
  std::vector<MouseState> steps;
};

struct Limits {
  int cols, rows;
};

// A small deterministic generator for the cut points.
struct Cuts {
  uint32_t state;
  size_t Next(size_t left) {
    state = state * 1103515245u + 12345u;
    size_t n = 1 + (state >> 16) % 9;
    return std::min(n, left);
  }
  double Gap() {
    state = state * 1103515245u + 12345u;
    return ((state >> 16) % 4) * 0.03;  // 0 to 0.09 s: some beyond the ESC wait
  }
};

void CheckKey(const std::string& k, bool cp437) {
  FUZZ_CHECK(!k.empty(), "an empty key");
  FUZZ_CHECK(k.size() <= 2, "key " + Shown(k));
  if (k.size() == 2) {
    FUZZ_CHECK(k[0] == '\0' && k[1] != '\0', "key " + Shown(k));
    return;
  }
  unsigned char b = static_cast<unsigned char>(k[0]);
  FUZZ_CHECK(b != 0 && b != '\n' && b != 0x7F, "key " + Shown(k));
  (void)cp437;
}

void CheckMouse(const MouseState& m, Limits lim) {
  std::string s = "buttons " + std::to_string(m.buttons) + " x " + std::to_string(m.x) + " y " +
                  std::to_string(m.y);
  FUZZ_CHECK((m.buttons & ~3) == 0, s);
  FUZZ_CHECK(m.x % 8 == 0 && m.y % 8 == 0, s);
  FUZZ_CHECK(m.x >= 0 && m.x <= (lim.cols - 1) * 8, s);
  FUZZ_CHECK(m.y >= 0 && m.y <= (lim.rows - 1) * 8, s);
}

void DrainKeys(InputParser& p, double now, Run& run, bool cp437) {
  for (std::string k = p.NextKey(now); !k.empty(); k = p.NextKey(now)) {
    CheckKey(k, cp437);
    run.keys.push_back(k);
    FUZZ_CHECK(run.keys.size() <= 1 << 20, "keys without end");
  }
}

// Applies the queued mouse reports step by step; then nothing is pending.
void DrainMouse(InputParser& p, Run& run, Limits lim) {
  for (int guard = 0; p.HasPending(); ++guard) {
    FUZZ_CHECK(guard < 1 << 20, "mouse reports without end");
    p.StepMouse();
    CheckMouse(p.mouse(), lim);
    run.steps.push_back(p.mouse());
    std::string k = p.NextKey(1e6);
    FUZZ_CHECK(k.empty(), "a key after the keys were read: " + Shown(k));
  }
}

struct Setup {
  bool cp437, paste;
  Limits lim;
};

InputParser NewParser(const Setup& s) {
  InputParser p(s.cp437);
  p.SetMouseLimits(s.lim.cols, s.lim.rows);
  p.AcceptPaste(s.paste);
  return p;
}

// Reads the keys due at the parser's deadline, read exactly then; after it
// nothing waits on time.
void PassDeadline(InputParser& p, double& now, Run& run, bool cp437) {
  double due = p.Deadline();
  if (due < 0) return;
  FUZZ_CHECK(due >= now, "a deadline already past");
  now = due;
  DrainKeys(p, now, run, cp437);
  FUZZ_CHECK(p.Deadline() < 0, "still waiting after the deadline");
}

// All bytes in one read, then read at the deadline and long after.
Run AtOnce(std::string_view bytes, const Setup& s) {
  InputParser p = NewParser(s);
  Run run;
  double now = 0;
  p.Feed(bytes, now);
  DrainKeys(p, now, run, s.cp437);
  PassDeadline(p, now, run, s.cp437);
  DrainKeys(p, now + 1.0, run, s.cp437);
  DrainMouse(p, run, s.lim);
  return run;
}

// The same bytes in pieces, the keys read between them. With `gaps`, time
// passes between pieces wherever the parser says nothing waits on time.
Run InPieces(std::string_view bytes, const Setup& s, Cuts cuts, bool gaps) {
  InputParser p = NewParser(s);
  Run run;
  double now = 0;
  while (!bytes.empty()) {
    size_t n = cuts.Next(bytes.size());
    p.Feed(bytes.substr(0, n), now);
    bytes.remove_prefix(n);
    DrainKeys(p, now, run, s.cp437);
    if (gaps && p.Deadline() < 0) {
      now += cuts.Gap();
      DrainKeys(p, now, run, s.cp437);
    }
  }
  PassDeadline(p, now, run, s.cp437);
  DrainKeys(p, now + 1.0, run, s.cp437);
  DrainMouse(p, run, s.lim);
  p.Clear();
  FUZZ_CHECK(!p.HasPending() && p.mouse().buttons == 0 && p.Deadline() < 0, "pending after Clear");
  return run;
}

bool SameSteps(const std::vector<MouseState>& a, const std::vector<MouseState>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const MouseState& x, const MouseState& y) {
                      return x.buttons == y.buttons && x.x == y.x && x.y == y.y;
                    });
}

std::string Keys(const std::vector<std::string>& keys) {
  std::string s;
  for (const std::string& k : keys) s += "[" + Shown(k) + "]";
  return s.substr(0, 400);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  uint8_t flags = in.Byte();
  Limits lim{1 + in.Byte() % 80, 1 + in.Byte() % 50};
  Cuts cuts{in.Byte() * 2654435761u + 1};
  std::string_view bytes = in.Rest();
  Setup setup{(flags & 1) != 0, (flags & 2) != 0, lim};

  Run whole = AtOnce(bytes, setup);
  Run pieces = InPieces(bytes, setup, cuts, false);
  FUZZ_CHECK(pieces.keys == whole.keys,
             "split reads give " + Keys(pieces.keys) + ", one read " + Keys(whole.keys));
  FUZZ_CHECK(SameSteps(pieces.steps, whole.steps), "split reads change the mouse steps");
  Run late = InPieces(bytes, setup, cuts, true);
  FUZZ_CHECK(late.keys == whole.keys,
             "late reads give " + Keys(late.keys) + ", one read " + Keys(whole.keys));
  FUZZ_CHECK(SameSteps(late.steps, whole.steps), "late reads change the mouse steps");

  // Plain ASCII reads the same whatever the terminal's character set.
  if (std::all_of(bytes.begin(), bytes.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    Setup other = setup;
    other.cp437 = !setup.cp437;
    FUZZ_CHECK(AtOnce(bytes, other).keys == whole.keys,
               "cp437 and UTF-8 terminals differ on ASCII");
  }
  return 0;
}
