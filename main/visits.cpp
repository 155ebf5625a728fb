#include "main/visits.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "common/cp437.h"
#include "common/dos/replace.h"
#include "main/catalogue.h"
#include "main/door.h"
#include "main/listing.h"
#include "main/state.h"

namespace {

constexpr const char* kVisitMagic = "VORLIX VISITE 1";
constexpr size_t kMaxVisitBytes = 4096;

uint64_t& TheRun() {
  static uint64_t id = [] {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return (static_cast<uint64_t>(::getpid()) << 40) ^
           static_cast<uint64_t>(t.tv_sec) * 1000000007u ^ static_cast<uint64_t>(t.tv_nsec);
  }();
  return id;
}

// This run, told from every other run that wrote a visit file.
uint64_t RunId() {
  return TheRun();
}

uint32_t DayStart(int day, int month, int year) {
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1970 || year > 2105) return 0;
  std::tm tm{};
  tm.tm_mday = day;
  tm.tm_mon = month - 1;
  tm.tm_year = year - 1900;
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  // mktime moves a 31st of a short month on: such a day is no date.
  if (t < 0 || tm.tm_mday != day || tm.tm_mon != month - 1) return 0;
  return static_cast<uint32_t>(t);
}

// Three numbers parted by "/", "-" or ".", each of digits alone.
bool ThreeNumbers(std::string_view s, int n[3], int digits[3]) {
  int k = 0;
  n[0] = n[1] = n[2] = 0;
  digits[0] = digits[1] = digits[2] = 0;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      if (++digits[k] > 4) return false;
      n[k] = n[k] * 10 + (c - '0');
    } else if ((c == '/' || c == '-' || c == '.') && k < 2 && digits[k] > 0) {
      ++k;
    } else {
      return false;
    }
  }
  return k == 2 && digits[2] > 0;
}

std::string Printable(const std::string& key) {
  std::string s = key;
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32) c = '?';
  return s;
}

bool ReadSmallFile(const std::string& host, std::string& text, bool& missing) {
  missing = false;
  int fd = ::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    missing = errno == ENOENT || errno == ENOTDIR;
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<size_t>(st.st_size) <= kMaxVisitBytes;
  if (ok) {
    text.assign(static_cast<size_t>(st.st_size), '\0');
    ok = ::pread(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
  }
  ::close(fd);
  return ok;
}

bool WriteVisitFile(const std::string& host, const std::string& text) {
  dos::Replacement r;
  if (dos::BeginReplace(host, r) != 0) return false;
  if (::write(r.fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    dos::AbandonReplace(r);
    return false;
  }
  // A visit lost in a crash is only a notice of what is new missed.
  return dos::CommitReplace(r, false) == 0;
}

int LockVisits(const std::string& folder) {
  int fd =
      ::open((folder + "/VISITS.LCK").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  while (::flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) {
      ::close(fd);
      return -1;
    }
  return fd;
}

// The caller of this door run; "" in normal mode.
std::string ThisCaller() {
  if (V.DoorMode != 1 || !Door.have_drop) return "";
  return CallerKey(Door.drop.user_record, Door.drop.alias);
}

// Reads this user's look at the listing and writes the new one; the look
// before this run, 0 for a first look.
uint32_t ReadAndWriteLook(const std::string& folder, const std::string& key, uint32_t now,
                          bool& first) {
  char name[16];
  std::snprintf(name, sizeof name, "%08X.VIS", NameFingerprint(key));
  std::string host = folder + "/" + name;
  int lock = LockVisits(folder);
  std::string text;
  bool missing = false;
  Visit v;
  bool found = ReadSmallFile(host, text, missing) && ReadVisitText(text, key, v);
  first = !found && missing;
  uint32_t before = 0;
  if (found) {
    before = v.run == RunId() ? v.before : v.last;
  } else if (!missing) {
    std::string bad = host.substr(0, host.size() - 4) + ".BAD";
    if (::rename(host.c_str(), bad.c_str()) != 0) ::unlink(host.c_str());
    if (V.NewsNotice.empty())
      V.NewsNotice = "Fichier des visites illisible : refait, rien de nouveau cette fois"_cp;
    before = now;  // nothing new this time
  }
  Visit next{now, RunId(), before};
  if (!WriteVisitFile(host, VisitText(key, next)) && V.NewsNotice.empty() && !V.NewsUnsavedTold) {
    V.NewsNotice = "Dossier de départ protégé : les nouveautés ne sont pas retenues"_cp;
    V.NewsUnsavedTold = true;
  }
  if (lock >= 0) ::close(lock);
  return before;
}

std::string Plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n > 1 ? many : one);
}

}  // namespace

void BeginAnotherRun() {
  ++TheRun();
}

std::string CallerKey(int user_record, std::string_view alias) {
  if (user_record >= 0) return "#" + std::to_string(user_record);
  std::string a;
  for (char c : alias) a += static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
  size_t b = a.find_first_not_of(' '), e = a.find_last_not_of(' ');
  if (b == std::string::npos) return "";
  return "@" + a.substr(b, e - b + 1);
}

uint32_t DayStartFrom(std::string_view mmddyy) {
  int n[3], d[3];
  if (!ThreeNumbers(mmddyy, n, d) || d[2] == 3) return 0;
  int year = d[2] <= 2 ? (n[2] < 80 ? 2000 + n[2] : 1900 + n[2]) : n[2];
  return DayStart(n[1], n[0], year);
}

uint32_t DayStartFromFrench(std::string_view ddmmyyyy) {
  int n[3], d[3];
  if (!ThreeNumbers(ddmmyyyy, n, d) || d[2] != 4) return 0;
  return DayStart(n[0], n[1], n[2]);
}

std::string FrenchDay(uint32_t moment) {
  std::time_t t = moment;
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char b[40];
  std::snprintf(b, sizeof b, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
  return b;
}

std::string VisitText(const std::string& key, const Visit& v) {
  return std::string(kVisitMagic) + "\r\n" + Printable(key) + "\r\n" + std::to_string(v.last) +
         " " + std::to_string(v.run) + " " + std::to_string(v.before) + "\r\n";
}

bool ReadVisitText(std::string_view text, const std::string& key, Visit& v) {
  std::string head = std::string(kVisitMagic) + "\r\n" + Printable(key) + "\r\n";
  if (text.substr(0, head.size()) != head) return false;
  std::string rest(text.substr(head.size()));
  unsigned long last = 0, before = 0;
  unsigned long long run = 0;
  char end[3] = {};
  if (std::sscanf(rest.c_str(), "%lu %llu %lu%2c", &last, &run, &before, end) != 4 ||
      std::string(end, 2) != "\r\n" ||
      rest.find_first_not_of("0123456789 \r\n") != std::string::npos)
    return false;
  if (last > 0xFFFFFFFFul || before > last) return false;
  v = Visit{static_cast<uint32_t>(last), run, static_cast<uint32_t>(before)};
  return true;
}

std::string NewsNoticeText(int64_t count) {
  // No day for a door caller: with it the row passed 80 columns and lost
  // its key; the list's title gives the day.
  std::string since = V.DoorMode == 1 && V.LastLookIsVisit ? "depuis votre dernière visite"_cp
                                                           : "depuis le " + FrenchDay(V.LastLook);
  return Plural(count, "nouveau fichier ", "nouveaux fichiers ") + since + " : N pour les voir";
}

void TakeLook() {
  V.LastLook = 0;
  V.LastLookIsVisit = false;
  const Catalogue& c = V.ListingCatalogue;
  if (!V.NewsOn || c.fd < 0 || c.moments.empty()) return;
  std::string folder = NewsFolder();
  std::string caller = ThisCaller();
  if (V.DoorMode == 1 && caller.empty() && Door.drop.last_scan.empty()) return;
  uint32_t now = std::max(static_cast<uint32_t>(std::time(nullptr)), c.moments.back());
  uint32_t before = 0;
  bool first = true;
  if (!caller.empty() || V.DoorMode != 1)
    before = ReadAndWriteLook(folder, c.path + "\n" + caller, now, first);
  V.LastLookIsVisit = before != 0;
  // The BBS's last new-files scan counts when it came after the caller's
  // last visit here: some BBSes write one old fixed date for everyone.
  if (V.DoorMode == 1 && Door.have_drop) {
    if (uint32_t scan = DayStartFrom(Door.drop.last_scan); scan != 0 && scan > before) {
      before = scan;
      V.LastLookIsVisit = false;
    }
  }
  V.LastLook = before;
  int64_t count = before == 0 ? 0 : CountNewEntries(c, FirstNewMoment(c, before));
  if (count > 0) {
    // What is new comes first; what the open had to say (the start
    // folder cannot keep it) follows at the next key.
    V.NewsNoticeNext = std::move(V.NewsNotice);
    V.NewsNotice = NewsNoticeText(count);
    return;
  }
  // Said once: a listing opened again in the same run has its visit.
  if (V.NewsNotice.empty() && before == 0 && first)
    V.NewsNotice = "Première visite : les nouveautés seront signalées à la prochaine"_cp;
}
