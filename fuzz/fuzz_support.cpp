/*
 * Gives the fuzz targets their file fixtures, their failure exit and a reference line splitter.
 * ScratchDir creates one folder on first use and returns the same path afterwards; trees built
 * below it reach the DOS layer through MapDrives. Failed checks end in FuzzFail, whose abort skips
 * atexit handlers, so the scratch folder then stays on disk.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/dos/dosfs.h"
#include "common/dos/textfile.h"

namespace fs = std::filesystem;

void FuzzFail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "\n%s:%d: property failed: %s\n", file, line, what.c_str());
  std::fflush(stderr);
  std::abort();
}

namespace {
std::string g_scratch;
void RemoveScratch() {
  std::error_code ec;
  if (!g_scratch.empty()) fs::remove_all(g_scratch, ec);
}
}  // namespace

const std::string& ScratchDir() {
  if (g_scratch.empty()) {
    std::string tmpl = (fs::temp_directory_path() / "vx-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) FuzzFail(__FILE__, __LINE__, "mkdtemp failed");
    // Resolves symbolic links in the temporary path, so host paths built on it can be compared as
    // text.
    g_scratch = fs::canonical(tmpl).string();
    std::atexit(RemoveScratch);
  }
  return g_scratch;
}

std::string FreshFolder(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  fs::create_directories(path);
  return path;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) FuzzFail(__FILE__, __LINE__, "cannot write " + path);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void MapDrives(const std::string& folder, const std::string& map) {
  if (::chdir(folder.c_str()) != 0) FuzzFail(__FILE__, __LINE__, "cannot enter " + folder);
  ::setenv("VORLIX_DRIVES", map.c_str(), 1);
  dos::InitDrives();
}

std::vector<std::string> ModelLines(std::string_view bytes) {
  // Without a Ctrl-Z, find gives npos and substr keeps everything.
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      // CR LF counts once: "a\r\n\nb" gives "a", "" and "b".
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  // Cut only after splitting, so the excess of a long line never becomes another line.
  for (std::string& l : lines)
    if (l.size() > TextFile::kMaxLine) l.resize(TextFile::kMaxLine);
  return lines;
}

std::string Shown(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    // The backslash is escaped too, as \x5c, so literal text can't pass for an escape.
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}
