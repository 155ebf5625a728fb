// The character sets a listing may be written in, and the decoding of its
// text into cp437 cells, the program's own text: every rule that looks at
// a listing's columns looks at the cells, so columns count characters as
// the listing's author saw them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class TextCharset { kCp437, kUtf8, kLatin1, kCp850 };

// The set a VORLIX_LISTING_CHARSET value names ("cp437", "utf-8" or
// "utf8", "latin1" or "iso-8859-1", "cp850"; letter case aside); false for
// no value or an unknown one: the listing's own bytes then decide.
bool ParseCharset(const char* value, TextCharset& set);

// The setting's set, if the environment forces one.
bool ForcedListingCharset(TextCharset& set);

// What a decoding saw.
struct DecodeResult {
  bool invalid = false;    // an invalid UTF-8 sequence (shown as "?")
  bool multibyte = false;  // a valid UTF-8 sequence of two bytes or more
  size_t used = 0;         // bytes of the input decoded
};

// Appends the cp437 cells of `raw`, text in `set`, to `out`. Bytes below
// 128 stay as they are (line ends and control bytes included); a character
// with no cp437 cell becomes its nearest cp437 letters (À as A, Œ as OE,
// ’ as ', the dashes as -), else "?"; a character that takes no room on the
// line (a byte-order mark, a combining accent) becomes nothing. An invalid
// UTF-8 sequence becomes one "?" and the byte after it is read afresh, so
// the columns after it stay where they were. No character other than a
// control byte ever becomes a control byte (no "→" ends a line as Ctrl-Z).
// With stop_at_invalid the decoding ends at the first invalid sequence,
// which `used` then points at.
DecodeResult DecodeText(std::string_view raw, TextCharset set, std::string& out,
                        bool stop_at_invalid = false);

// One line of a listing in `set`, as cp437 cells.
std::string DecodeLine(std::string_view raw, TextCharset set);

// The first byte above 127 in [p, p + n), or n.
size_t FirstHighByte(const char* p, size_t n);

// Finds a listing's set from its bytes, fed in order, as the index reads
// them: UTF-8 when they start with a UTF-8 byte-order mark, or when their
// bytes above 127 are valid UTF-8 throughout (there being some); cp437
// otherwise. A listing written in cp437 is found out at its first byte
// above 127 that UTF-8 cannot start or continue, and costs nothing after.
struct CharsetGuess {
  enum class Stage {
    kAscii,  // no byte above 127 so far
    kUtf8,   // valid UTF-8 so far, with sequences of several bytes
    kBom,    // a byte-order mark: UTF-8 whatever follows
    kCp437,  // an invalid sequence after no BOM: decided
  };
  Stage stage = Stage::kAscii;
  bool started = false;  // bytes seen (the mark is looked for only first)
};

// How a text's bytes stand to its cells.
enum class RunForm {
  kBytes,    // the bytes are the cells (ASCII, or cp437)
  kOwnUtf8,  // valid UTF-8 whose every character has a cell of its own
  kCells,    // decoded: the cells are in the buffer given
};

// Looks at the next text; a whole number of lines each time (a line end is
// never within a UTF-8 sequence, so the guess keeps no partial sequence).
// Says how to read the text: as it stands, as UTF-8 whose characters each
// have their own cell, or as the cells it decodes into `cells`.
// `switched_back` is set when this text proved the listing cp437 after
// earlier text was read as UTF-8.
RunForm GuessCharset(CharsetGuess& g, std::string_view text, std::string& cells,
                     bool& switched_back);

// A UTF-8 text read as it stands when it can be (kOwnUtf8 or kBytes), else
// decoded into `cells` (kCells).
RunForm Utf8Form(std::string_view text, std::string& cells);

// The UTF-8 form of cp437 cells (bytes below 128 as they are): in a text
// of kOwnUtf8 form it stands exactly where the cells stand in its cells.
std::string Utf8OfCells(std::string_view cells);

// The set guessed from everything fed.
TextCharset GuessedCharset(const CharsetGuess& g);
