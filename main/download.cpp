// The download screen of the door. The tagged files are read from the tag
// list file and looked up in the download folders when the screen opens
// (never at start: a BBS runs many doors at once). The transfer sends the
// files it opened itself, checked to be the ones found, through links
// named as the files in a private folder: sz sends each under its name,
// removes the link once the caller's side has the whole file (-u), and
// what is left in the folder afterwards was not sent.
#include "main/download.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/dos/dosfs.h"
#include "common/dos/file_lookup.h"
#include "common/dos/spawn.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "common/term/console.h"
#include "common/text.h"
#include "main/boxes.h"
#include "main/door.h"
#include "main/scroll_list.h"
#include "main/state.h"
#include "main/sysop_log.h"
#include "main/taglist.h"
#include "main/transfer.h"

namespace {

constexpr int kTop = 3, kLeft = 3, kWidth = 76;
constexpr int kListTop = 5;
constexpr int kNameCol = 5, kNameWidth = 12;
constexpr int kSizeCol = 18, kSizeWidth = 12;
constexpr int kTimeCol = 32, kTimeWidth = 15;
constexpr int kStateCol = 49, kStateWidth = 12;
constexpr int kScrollCol = 77;
constexpr int kRemoveCol = 6, kSendCol = 30, kBackCol = 55;
const std::string kRemoveButton = "< Retirer : Espace >"_cp;
const std::string kSendButton = "< Envoyer : Entrée >"_cp;
const std::string kBackButton = "< Retour : Échap >"_cp;

enum class Outcome { kWaiting, kSent, kNotSent };

struct Row {
  TaggedFile tag;
  dos::FoundFile file;
  Outcome outcome = Outcome::kWaiting;
};

// The state of one run of the screen.
struct Downloads {
  std::vector<Row> rows;
  float rate = 1;  // the caller's characters per second
  int current = 1, top = 0, thumb = 0;
  std::string message;  // cp437, on the row above the buttons
};

std::function<LinkChildResult(const LinkChild&)> g_runner;

int ListRows() {
  return V.ScreenLines - 11;
}
int ListBottom() {
  return kListTop + ListRows() - 1;
}
int ButtonRow() {
  return V.ScreenLines - 3;
}
int Count(const Downloads& d) {
  return static_cast<int>(d.rows.size());
}

// The listing's size, or the file's own when the listing gives none.
double RowBytes(const Row& r) {
  if (r.tag.size > 0 || r.file.state != dos::LookupState::kFound) return r.tag.size;
  return static_cast<double>(r.file.size);
}

bool Sendable(const Row& r) {
  return r.file.state == dos::LookupState::kFound && r.outcome != Outcome::kSent;
}

// ---------------------------------------------------------------------------
// The lookup

// The host folders of DOSSIERS_FICHIERS; a DOS path that names no folder
// is left out (the lookup then reports it missing).
std::vector<std::string> HostFolders() {
  std::vector<std::string> hosts;
  for (const std::string& folder : V.FileFolders) {
    if (folder[0] == '/') {
      hosts.push_back(folder);
      continue;
    }
    try {
      hosts.push_back(dos::ResolveFolder(folder));
    } catch (const RunError&) {
      hosts.push_back(folder);  // not a host path either: reported missing
    }
  }
  return hosts;
}

void LookUpTaggedFiles(Downloads& d) {
  std::vector<TaggedFile> tags = ReadTaggedFiles();
  std::vector<dos::WantedFile> wanted;
  for (const TaggedFile& t : tags) wanted.push_back({t.name, t.size});
  std::vector<std::string> missing;
  std::vector<dos::FoundFile> found = dos::LookupFiles(HostFolders(), wanted, &missing);
  for (const std::string& m : missing)
    SysopLog("téléchargement : le dossier de fichiers " + Cp437ToUtf8(m) + " est introuvable");
  d.rows.clear();
  for (size_t i = 0; i < tags.size(); ++i) d.rows.push_back({tags[i], found[i], Outcome::kWaiting});
}

// ---------------------------------------------------------------------------
// Drawing

std::string Fit(std::string text, int width) {
  text.resize(static_cast<size_t>(width), ' ');
  return text;
}

std::string RightAligned(const std::string& text, int width) {
  if (static_cast<int>(text.size()) >= width) return text.substr(0, static_cast<size_t>(width));
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

std::string StateText(const Row& r) {
  if (r.outcome == Outcome::kSent) return "envoyé"_cp;
  if (r.outcome == Outcome::kNotSent) return "non envoyé"_cp;
  switch (r.file.state) {
    case dos::LookupState::kFound:
      return "trouvé"_cp;
    case dos::LookupState::kAmbiguous:
      return "ambigu";
    case dos::LookupState::kMissing:
      break;
  }
  return "introuvable";
}

std::string RowText(const Downloads& d, const Row& r) {
  std::string time;
  TransferTimeAtRate(RowBytes(r), d.rate, time);
  std::string text = Fit(r.tag.name, kNameWidth) + " ";
  text += RightAligned(TrimBlanks(NumTextD(RowBytes(r))), kSizeWidth) + "  ";
  text += Fit(time, kTimeWidth) + "  " + Fit(StateText(r), kStateWidth);
  return Fit(text, kScrollCol - kNameCol);
}

void DrawFrameAndButtons(float rate) {
  int sl = V.ScreenLines;
  Console& c = Con();
  // The screen covers what was there (the viewer's boxes) whole.
  c.Color(V.DeskFg, V.DeskBg);
  c.SetRegion(2, sl - 1);
  c.ClearRegion();
  c.SetRegion(1, sl);
  DrawShadowedBox(kTop, kLeft, sl - 4, kWidth);
  c.Locate(kTop, kNameCol);
  c.Print(" Télécharger par ZMODEM à"_cp + NumText(rate) + " CPS ");
  c.Locate(kTop + 1, kNameCol);
  c.Print("Fichier            Taille  Durée            État"_cp);
  std::string rule = "├"_cp + std::string(kWidth - 2, '\xC4') + "┤"_cp;
  c.Locate(sl - 6, kLeft);
  c.Print(rule);
  c.Locate(ButtonRow(), kRemoveCol);
  c.Print(kRemoveButton);
  c.Locate(ButtonRow(), kSendCol);
  c.Print(kSendButton);
  c.Locate(ButtonRow(), kBackCol);
  c.Print(kBackButton);
}

void DrawRows(Downloads& d) {
  Console& c = Con();
  int count = Count(d);
  int h = std::min(count, ListRows());
  for (int k = 0; k < ListRows(); ++k) {
    int index = d.top + k + 1;
    bool shown = k < h && index <= count;
    if (shown && index == d.current) {
      c.Color(V.BoxBg, V.BoxFg);
    } else {
      c.Color(V.BoxFg, V.BoxBg);
    }
    c.Locate(kListTop + k, kNameCol);
    std::string text = shown ? RowText(d, d.rows[static_cast<size_t>(index - 1)]) : "";
    if (count == 0 && k == 0) text = "Aucun fichier marqué."_cp;
    c.Print(Fit(text, kScrollCol - kNameCol));
  }
  c.Color(V.BoxFg, V.BoxBg);
  for (int r = kListTop; r <= ListBottom(); ++r) {
    c.Locate(r, kScrollCol);
    c.Print(count > ListRows() ? "░"_cp : " ");
  }
  if (count <= ListRows()) return;
  c.Locate(kListTop, kScrollCol);
  c.Print("\x18");
  c.Locate(ListBottom(), kScrollCol);
  c.Print("\x19");
  float g = static_cast<float>(d.current - h) / static_cast<float>(count - h);
  g = std::clamp(g, 0.0f, 1.0f);
  d.thumb = static_cast<int>(
      std::floor(static_cast<float>(kListTop + 1) + static_cast<float>(h - 2) * g));
  c.Locate(d.thumb, kScrollCol);
  c.Print("█"_cp);
}

// The caller's minutes left (door minutes), < 0 without a time limit.
double MinutesLeft() {
  double left = Con().SessionTimeLeft();
  return left < 0 ? -1 : left / Door.minute;
}

struct Total {
  int files = 0;
  double bytes = 0;
};

Total SendableTotal(const Downloads& d) {
  Total t;
  for (const Row& r : d.rows) {
    if (!Sendable(r)) continue;
    ++t.files;
    t.bytes += RowBytes(r);
  }
  return t;
}

std::string Plural(int n, const char* word) {
  return std::to_string(n) + " " + word + (n > 1 ? "s" : "");
}

void DrawStatus(const Downloads& d) {
  Console& c = Con();
  Total t = SendableTotal(d);
  std::string time;
  TransferTimeAtRate(t.bytes, d.rate, time);
  std::string line =
      "Envoi : "_cp + Plural(t.files, "fichier") + "," + NumTextD(t.bytes) + " octets =->" + time;
  double left = MinutesLeft();
  line += left < 0 ? " ; sans limite de temps"
                   : " ; temps restant : " + std::to_string(static_cast<int>(left)) + " mn";
  c.Color(V.BoxFg, V.BoxBg);
  c.Locate(V.ScreenLines - 5, kNameCol);
  c.Print(Fit(line, kWidth - 4));
  c.Locate(V.ScreenLines - 4, kNameCol);
  c.Color(V.BoxBg, V.BoxFg);
  c.Print(Fit(d.message, kWidth - 4));
  c.Color(V.BoxFg, V.BoxBg);
}

void Redraw(Downloads& d) {
  MouseHide();
  int h = std::min(Count(d), ListRows());
  BringIntoRange(d.top, d.current, Count(d), h);
  DrawRows(d);
  DrawStatus(d);
  MouseShow();
}

// ---------------------------------------------------------------------------
// The transfer

// The files to send, opened and linked under their names in a private
// folder: "1/NAME", "2/NAME" ... (two files of one name never meet).
struct Batch {
  std::string folder;
  std::vector<int> fds;
  std::vector<std::string> names;  // relative to the folder
  std::vector<int> row_of;         // the row of each name
  int refused = 0;                 // found files that changed since the lookup
};

void CloseBatch(Batch& b) {
  for (size_t i = 0; i < b.names.size(); ++i) {
    std::string link = b.folder + "/" + b.names[i];
    ::unlink(link.c_str());
    ::rmdir(link.substr(0, link.rfind('/')).c_str());
  }
  for (int fd : b.fds) ::close(fd);
  if (!b.folder.empty()) ::rmdir(b.folder.c_str());
  b = Batch{};
}

bool MakeBatch(Downloads& d, Batch& b) {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/vorlix-envoi-XXXXXX";
  if (!::mkdtemp(tmpl.data())) return false;
  b.folder = tmpl;
  for (size_t i = 0; i < d.rows.size(); ++i) {
    Row& r = d.rows[i];
    if (!Sendable(r)) continue;
    int fd = dos::OpenFoundFile(r.file);
    if (fd < 0) {
      r.outcome = Outcome::kNotSent;
      ++b.refused;
      SysopLog("téléchargement : " + Cp437ToUtf8(r.file.host) + " a changé depuis la recherche");
      continue;
    }
    std::string sub = std::to_string(b.names.size() + 1);
    std::string name = sub + "/" + r.file.name;
    std::string target = "/proc/self/fd/" + std::to_string(fd);
    if (::mkdir((b.folder + "/" + sub).c_str(), 0700) != 0 ||
        ::symlink(target.c_str(), (b.folder + "/" + name).c_str()) != 0) {
      ::close(fd);
      r.outcome = Outcome::kNotSent;
      ++b.refused;
      continue;
    }
    b.fds.push_back(fd);
    b.names.push_back(name);
    b.row_of.push_back(static_cast<int>(i));
  }
  return true;
}

std::string EndText(const LinkChildResult& r) {
  switch (r.end) {
    case LinkChildEnd::kHangUp:
      return "appelant parti";
    case LinkChildEnd::kTimeUp:
      return "temps écoulé";
    case LinkChildEnd::kStalled:
      return "transfert bloqué : l'appelant ne lit plus ou ne répond plus";
    case LinkChildEnd::kSignal:
      return "porte arrêtée";
    case LinkChildEnd::kNotStarted:
      return "sz n'a pas pu démarrer";
    case LinkChildEnd::kExited:
      break;
  }
  if (WIFSIGNALED(r.status)) return "sz arrêté par le signal " + std::to_string(WTERMSIG(r.status));
  return "sz fini, code " + std::to_string(WEXITSTATUS(r.status));
}

// The last line sz wrote on its error output, for the log.
std::string LastErrorLine(int fd) {
  if (fd < 0) return "";
  char buf[512];
  off_t end = ::lseek(fd, 0, SEEK_END);
  off_t from = std::max<off_t>(0, end - static_cast<off_t>(sizeof buf));
  ssize_t n = ::pread(fd, buf, sizeof buf, from);
  if (n <= 0) return "";
  std::string text(buf, static_cast<size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  size_t cut = text.find_last_of("\r\n");
  return cut == std::string::npos ? text : text.substr(cut + 1);
}

void SendFiles(Downloads& d, const std::string& sz) {
  Batch b;
  if (!MakeBatch(d, b)) {
    d.message = "Téléchargement indisponible"_cp;
    SysopLog("téléchargement : pas de dossier temporaire pour l'envoi");
    return;
  }
  if (b.names.empty()) {
    CloseBatch(b);
    d.message = "Aucun fichier n'a pu être ouvert."_cp;
    return;
  }
  LinkChild child;
  child.path = sz;
  // -e escapes every control character: BBSes that relay a door's output
  // rewrite some of them on the way (ENiGMA turns each LF into CR LF), and
  // an unescaped stream then fails its CRC on every frame.
  child.args = {"sz", "-q", "-e", "-u", "--"};
  child.args.insert(child.args.end(), b.names.begin(), b.names.end());
  child.folder = b.folder;
  child.inherit = b.fds;
  child.stderr_fd = ::memfd_create("vx_sz", MFD_CLOEXEC);
  child.seconds = Con().SessionTimeLeft();
  // A caller who stopped reading leaves sz blocked or repeating its last
  // frame until the session's end, hours later: as long a stall as the
  // idle limit ends the transfer and the door, as a caller idle that long.
  if (Door.idle_minutes > 0) child.stall_seconds = Door.idle_minutes * Door.minute;
  // ZMODEM's "over and out", which the receiver waits for after the end.
  child.bytes_after = "OO";
  d.message = "Transfert ZMODEM : lancez la réception (Ctrl-X cinq fois pour annuler)"_cp;
  DrawStatus(d);
  SysopLog("téléchargement : envoi de " + Plural(static_cast<int>(b.names.size()), "fichier") +
           " par ZMODEM");
  LinkChildResult result = g_runner ? g_runner(child) : RunOnCallerLink(child);
  // sz removes a link once the receiver has its whole file and keeps the
  // link of a file the receiver skipped. With escaped control characters it
  // sometimes takes every answer of a run for a skip and keeps all the links
  // although each file arrived: a transfer it ends well with no link removed
  // counts every file as sent. Otherwise the links tell.
  bool ended_well = result.end == LinkChildEnd::kExited && WIFEXITED(result.status) &&
                    WEXITSTATUS(result.status) == 0;
  std::vector<bool> gone(b.names.size());
  bool any_gone = false;
  for (size_t i = 0; i < b.names.size(); ++i) {
    struct stat st;
    gone[i] = ::lstat((b.folder + "/" + b.names[i]).c_str(), &st) != 0;
    any_gone = any_gone || gone[i];
  }
  std::vector<TaggedFile> sent;
  int sent_count = 0, not_sent = b.refused;
  for (size_t i = 0; i < b.names.size(); ++i) {
    Row& r = d.rows[static_cast<size_t>(b.row_of[i])];
    bool was_sent = gone[i] || (ended_well && !any_gone);
    r.outcome = was_sent ? Outcome::kSent : Outcome::kNotSent;
    if (was_sent) {
      sent.push_back(r.tag);
      ++sent_count;
    } else {
      ++not_sent;
    }
  }
  SysopLog("téléchargement : " + std::to_string(sent_count) + " envoyé(s), " +
           std::to_string(not_sent) + " non envoyé(s) (" + EndText(result) + ")" +
           // After a good end sz's last line is noise (its mistaken "skipped").
           (ended_well || LastErrorLine(child.stderr_fd).empty()
                ? ""
                : " : " + LastErrorLine(child.stderr_fd)));
  if (child.stderr_fd >= 0) ::close(child.stderr_fd);
  CloseBatch(b);
  // Written whole before anything else: a hang-up ends the door next.
  if (!sent.empty()) RemoveFromTagList(sent);
  d.message = Plural(sent_count, "fichier") + " envoyé"_cp + (sent_count > 1 ? "s" : "") + ", " +
              std::to_string(not_sent) + " non envoyé"_cp + (not_sent > 1 ? "s" : "");
}

// Enter: the time check, then the transfer.
void StartTransfer(Downloads& d) {
  Total t = SendableTotal(d);
  if (t.files == 0) {
    d.message = "Aucun fichier trouvé à envoyer."_cp;
    return;
  }
  std::string time;
  float seconds = TransferTimeAtRate(t.bytes, d.rate, time);
  int lack = MinutesShort(seconds, MinutesLeft());
  if (lack > 0) {
    d.message = "Il manque " + Plural(lack, "minute") + " : retirez des fichiers";
    return;
  }
  std::string sz = FindProgram("sz");
  if (sz.empty()) {
    d.message = "Téléchargement indisponible"_cp;
    SysopLog(
        "téléchargement indisponible : le programme sz (paquet lrzsz) est introuvable à côté "
        "de vorlix et dans le PATH");
    return;
  }
  SendFiles(d, sz);
}

void Untag(Downloads& d) {
  if (d.rows.empty()) return;
  size_t i = static_cast<size_t>(std::clamp(d.current, 1, Count(d)) - 1);
  if (d.rows[i].outcome != Outcome::kSent) RemoveFromTagList({d.rows[i].tag});
  d.message = TrimBlanks(d.rows[i].tag.name) + " retiré de la liste"_cp;
  d.rows.erase(d.rows.begin() + static_cast<long>(i));
}

bool OnButton(int col, const std::string& button) {
  return V.MouseRow == ButtonRow() && V.MouseCol >= col &&
         V.MouseCol < col + static_cast<int>(button.size());
}

enum class Action { kNone, kMove, kDone };

Action PollOnce(Downloads& d) {
  MouseShow();
  MousePoll(V);
  std::string key = Con().InKey();
  std::string upper = UpperAscii(key);
  int code = upper.empty() ? 0 : static_cast<unsigned char>(upper.back());
  bool left = V.MouseButtons == 1;
  if (key == "\x1b" || V.MouseButtons == 2 || (left && V.MouseRow == 1)) return Action::kDone;
  if (left && OnButton(kBackCol, kBackButton)) return Action::kDone;
  bool remove = key == " " || (left && OnButton(kRemoveCol, kRemoveButton));
  bool send = key == "\r" || (left && OnButton(kSendCol, kSendButton));
  if (remove || send) {
    // A button acts once per press.
    if (left) MouseIgnoreHeld();
    if (remove) Untag(d);
    if (send) StartTransfer(d);
    return Action::kMove;
  }
  if (left && V.MouseCol == kScrollCol && ScrollStepDue())
    code = ScrollColumnKey(V.MouseRow, d.thumb, kListTop, ListBottom(), code);
  if (left && V.MouseCol >= kNameCol && V.MouseCol < kScrollCol && V.MouseRow >= kListTop &&
      V.MouseRow <= ListBottom() && V.MouseRow - kListTop + d.top + 1 <= Count(d)) {
    d.current = V.MouseRow - kListTop + d.top + 1;
    return Action::kMove;
  }
  if (int jump = ListJump(key)) {
    JumpList(jump, d.top, d.current, Count(d));
    return Action::kMove;
  }
  int step = ListStep(code, ListRows());
  if (step == 0) return Action::kNone;
  d.top += step;
  d.current += step;
  return Action::kMove;
}

}  // namespace

bool DownloadsOffered() {
  return V.DoorMode == 1 && !V.FileFolders.empty();
}

int MinutesShort(double seconds, double minutes_left) {
  if (minutes_left < 0) return 0;
  double lack = seconds - minutes_left * 60;
  return lack <= 0 ? 0 : static_cast<int>(std::ceil(lack / 60));
}

void SetDownloadRunner(std::function<LinkChildResult(const LinkChild&)> runner) {
  g_runner = std::move(runner);
}

void ShowDownloads() {
  Downloads d;
  d.rate = CallerRate(Door.have_drop ? Door.drop.baud : 0);
  MouseHide();
  DrawFrameAndButtons(d.rate);
  LookUpTaggedFiles(d);
  MouseIgnoreHeld();
  for (;;) {
    Redraw(d);
    Action a;
    do {
      a = PollOnce(d);
    } while (a == Action::kNone);
    if (a == Action::kDone) break;
  }
  MouseHide();
}
