#include "main/door.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/cp437.h"
#include "common/errors.h"
#include "common/term/console.h"
#include "main/site_config.h"
#include "main/startup.h"
#include "main/state.h"

DoorRun Door;

namespace {

constexpr int kDoorIdleMinutes = 5;

int Complain(const std::string& line, bool usage) {
  std::fprintf(stderr, "vorlix : %s\n", line.c_str());
  if (usage) std::fprintf(stderr, "%s\n", UsageLine().c_str());
  return usage ? 2 : 1;
}

// The test-only length of a minute of the limits, in seconds.
double MinuteSeconds() {
  const char* v = std::getenv("VORLIX_MINUTE_SECONDS");
  if (!v || !*v) return 60;
  char* end = nullptr;
  double s = std::strtod(v, &end);
  return *end == '\0' && s > 0 && s <= 60 ? s : 60;
}

// The caller's end of the link: the drop file's descriptor or standard output.
void TellCaller(const char* text) {
  int fd = Door.have_drop && Door.drop.comm_type != 0 ? Door.drop.handle : 1;
  size_t len = std::strlen(text);
  while (len > 0) {
    ssize_t n = ::write(fd, text, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    len -= static_cast<size_t>(n);
  }
}

// vorlix.cfg's door mode (the start checks have read it cleanly already).
bool SiteInDoorMode() {
  bool door = false;
  try {
    ReadSiteConfig();
    door = V.DoorMode == 1;
  } catch (const RunError&) {
  }
  V = VorlixState{};
  return door;
}

bool DescriptorOpen(int fd) {
  return fd >= 0 && ::fcntl(fd, F_GETFD) != -1;
}

}  // namespace

int ReadDoorCommandLine(int argc, char** argv) {
  Door = DoorRun{};
  std::string error;
  if (!ParseOptions(argc, argv, Door.options, error)) return Complain(error, true);
  if (Door.options.help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (Door.options.version) {
    std::fputs(VersionText().c_str(), stdout);
    return 0;
  }
  if (!Door.options.dropfile.empty()) {
    if (!ReadDropFile(Door.options.dropfile, Door.drop, error)) return Complain(error, false);
    Door.have_drop = true;
    if (Door.drop.comm_type != 0 && !DescriptorOpen(Door.drop.handle))
      return Complain("DOOR32.SYS : le descripteur " + std::to_string(Door.drop.handle) +
                          " de la liaison n'est pas ouvert",
                      false);
    if (!Door.drop.ansi) {
      // The caller reads this line, on a terminal that knows no colours
      // and no cursor moves: plain ASCII.
      TellCaller("Vorlix demande un terminal ANSI : choisissez l'emulation ANSI et revenez.\r\n");
      return 0;
    }
  }
  Door.node = Door.options.node >= 0 ? Door.options.node : Door.have_drop ? Door.drop.node : -1;
  return -1;
}

int PrepareDoorRun() {
  bool site_door = SiteInDoorMode();
  if (Door.have_drop && !site_door)
    // A caller must never get the File menu and its walk through the drives.
    return Complain(
        "un fichier drop est donné mais vorlix.cfg n'est pas en mode porte "
        "([DOOR_BBS] à 1, [FICHIER_DOOR] le listing)",
        false);
  Door.door = site_door;
  if (Door.node >= 0) {
    V.AreaFileName = NodeFileName("TMP", Door.node);
    V.TagListName = NodeFileName("TAGLIST", Door.node);
  }
  std::string error;
  if (!LockWorkingFiles(Door.node, error)) return Complain(error, false);
  Door.minute = MinuteSeconds();
  Door.idle_minutes = Door.options.idle >= 0 ? Door.options.idle : Door.door ? kDoorIdleMinutes : 0;
  Door.time_left_minutes = Door.have_drop ? Door.drop.minutes_left : -1;
  if (Door.door)
    SetTerminalLink(ChooseTerminalLink(true, Door.have_drop ? &Door.drop : nullptr,
                                       ::isatty(0) == 1, std::getenv("VORLIX_CHARSET"),
                                       Door.options.rows));
  return -1;
}

void ArmDoorLimits() {
  SessionLimits limits = DoorLimits(Door.time_left_minutes, Door.idle_minutes, Door.minute);
  if (limits.time_left >= 0 || limits.idle >= 0) Con().SetLimits(limits);
}

std::string NodeFileName(const std::string& base, int node) {
  char ext[8];
  std::snprintf(ext, sizeof ext, ".%03d", node);
  return base + ext;
}

std::string LockFileName(int node) {
  return node < 0 ? ".vorlix.lock" : ".vorlix" + NodeFileName("", node) + ".lock";
}

bool LockWorkingFiles(int node, std::string& error) {
  std::string name = LockFileName(node);
  // Kept open for the life of the process, never inherited by a child:
  // the kernel drops the lock when this process ends, however it ends.
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  int create_err = errno;
  if (fd < 0) fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    // A folder nobody may write in holds no working file to clash over:
    // the run goes on and meets the folder's refusal as it always did.
    if (create_err == EACCES || create_err == EROFS || create_err == EPERM) return true;
    error = "impossible de créer le verrou " + name + " dans ce dossier (" +
            std::strerror(create_err) + ")";
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  int err = errno;
  ::close(fd);
  if (err == EWOULDBLOCK) {
    error = "ce dossier est déjà utilisé par un autre vorlix";
    if (node >= 0) error += " (nœud " + std::to_string(node) + ")";
  } else {
    error = "impossible de poser le verrou " + name + " (" + std::strerror(err) + ")";
  }
  return false;
}

TerminalLink ChooseTerminalLink(bool door, const DropFile* drop, bool stdin_is_terminal,
                                const char* charset_setting, int rows_option) {
  TerminalLink link;
  if (!door) return link;
  link.door = true;
  if (drop && drop->comm_type != 0) {
    // The BBS hands over the caller's line itself: a telnet socket, or a
    // serial line it has set up.
    link.fd = drop->handle;
    link.stream = true;
    link.telnet = drop->comm_type == 2;
  } else if (!stdin_is_terminal) {
    link.stream = true;
  }
  if (drop && drop->page_length >= kMinRows) link.rows = std::min(drop->page_length, kMaxRows);
  if (rows_option > 0) link.rows = rows_option;
  bool charset_free =
      !charset_setting || !*charset_setting || !std::strcmp(charset_setting, "cp437");
  link.bbs = drop && drop->ansi && charset_free;
  return link;
}

SessionLimits DoorLimits(int time_left_minutes, int idle_minutes, double minute) {
  SessionLimits l;
  l.time_left = time_left_minutes >= 0 ? time_left_minutes * minute : -1;
  l.idle = idle_minutes > 0 ? idle_minutes * minute : -1;
  l.warn_before = minute;
  l.notice = " Il vous reste 1 minute "_cp;
  // A key or a click keeps the door open: the caller must be able to tell.
  l.idle_notice = " Sans activité : fin dans 1 minute "_cp;
  l.on_end = EndDoorOnLimit;
  return l;
}

void EndDoorOnLimit() {
  Console& c = Con();
  // Reached in vx_vore, the caller has seen the notice there already.
  if (!c.LimitReachedInChild()) {
    c.SetNotice(" Temps écoulé "_cp);
    c.WaitSeconds(2);
    c.SetNotice("");
  }
  QuitProgram();
}
