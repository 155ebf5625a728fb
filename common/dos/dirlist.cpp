// The directory listing printed onto the console: the current directory,
// the 18-character cells four to a row, the free space.
#include <string>
#include <vector>

#include "common/dos/dosfs.h"
#include "common/dos/names83.h"
#include "common/dos/shell.h"
#include "common/errors.h"
#include "common/term/console.h"

namespace {
constexpr int kCellsPerRow = 4;

// "FILES   .LST      ", "OUTILS      <DIR> ".
std::string DirCell(const std::string& short_name, bool is_dir) {
  std::string cell;
  if (short_name == "." || short_name == "..") {
    cell = std::string(8, ' ') + short_name;
  } else {
    size_t dot = short_name.find('.');
    cell = short_name.substr(0, dot);
    cell.resize(8, ' ');
    if (dot != std::string::npos) cell += short_name.substr(dot);
  }
  cell.resize(12, ' ');
  return cell + (is_dir ? "<DIR> " : "      ");
}
}  // namespace

std::vector<std::string> ListDirectory(std::string_view pattern) {
  Con().PrintLn(dos::CurrentDir());
  // "D:\BBS\*.LST": the folder part names where to look.
  size_t cut = pattern.find_last_of("\\/:");
  std::string_view folder = cut == std::string_view::npos ? "" : pattern.substr(0, cut + 1);
  std::string mask(cut == std::string_view::npos ? pattern : pattern.substr(cut + 1));
  if (mask.find_first_not_of(' ') == std::string::npos) mask = "*.*";
  bool at_root = true;
  std::string host = dos::ResolveFolder(folder, &at_root);

  std::vector<std::string> cells;
  if (!at_root) {
    for (const char* dots : {".", ".."})
      if (dos::WildcardMatch(mask, dots)) cells.push_back(DirCell(dots, true));
  }
  for (const dos::Entry& e : dos::ReadFolder(host))
    if (dos::WildcardMatch(mask, e.short_name)) cells.push_back(DirCell(e.short_name, e.is_dir));
  if (cells.empty()) Raise(ErrCode::FileNotFound, std::string(pattern));

  for (size_t i = 0; i < cells.size(); ++i) {
    Con().Print(cells[i]);
    if (i % kCellsPerRow == kCellsPerRow - 1) Con().PrintLn();
  }
  // Ends the last row; after a full row this leaves an empty one, so a
  // reader stops at a blank cell before the free-space line.
  Con().PrintLn();
  Con().PrintLn(" " + std::to_string(dos::FreeBytes(host)) + " Bytes free");
  return cells;
}
