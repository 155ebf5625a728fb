#include "main/door.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/cp437.h"
#include "common/errors.h"
#include "common/term/console.h"
#include "common/term/term_profile.h"
#include "main/site_config.h"
#include "main/startup.h"
#include "main/state.h"
#include "main/sysop_log.h"

DoorRun Door;

namespace {

constexpr int kDoorIdleMinutes = 5;

// Standard error as it was before a stdio door silenced it; -1: not silenced.
int g_first_stderr = -1;

// On a stdio door standard error is the caller's screen: what would go
// there (in UTF-8, drawn over by the BBS) goes to the sysop's log instead.
void SilenceStandardError() {
  if (g_first_stderr >= 0) return;
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  g_first_stderr = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  ::dup2(null, 2);  // dup2's copy is inherited: a child's errors go too
  ::close(null);
}

int Complain(const std::string& line, int status) {
  TellSysop(line, status);
  if (status == kExitUsage) std::fprintf(stderr, "%s\n", UsageLine().c_str());
  return status;
}

std::string CurrentFolder() {
  char buf[4096];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// A DOOR32.SYS that asks for a socket or a serial line it does not hand
// over (ENiGMA's stdio doors write 2 and -1), or names a terminal as its
// telnet socket: the door runs on standard input and output, as door kits
// do.
void FallBackToStdio(DropFile& d) {
  std::string fd = "le descripteur " + std::to_string(d.handle);
  std::string why = d.handle < 0 ? "sans descripteur (" + std::to_string(d.handle) + ")"
                    : ::isatty(d.handle) == 1 ? fd + " est un terminal, pas un socket"
                                              : fd + " n'est pas ouvert";
  SysopLog("repli : DOOR32.SYS, liaison " + std::to_string(d.comm_type) + " " + why +
           " : porte sur l'entrée et la sortie standard");
  d.comm_type = 0;
  d.handle = -1;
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

void TellSysop(const std::string& line, int status) {
  std::string said = "vorlix : " + Utf8Shown(line) + "\n";
  if (SysopLog("refus : " + line + ", statut " + std::to_string(status)) || g_first_stderr < 0) {
    std::fputs(said.c_str(), stderr);
    return;
  }
  // The log cannot be written (a folder nobody may write in): the one line
  // goes where it went before, or nobody would ever learn why.
  if (::write(g_first_stderr, said.data(), said.size()) < 0) return;
}

int ReadDoorCommandLine(int argc, char** argv) {
  Door = DoorRun{};
  std::string error;
  if (!ParseOptions(argc, argv, Door.options, error)) return Complain(error, kExitUsage);
  if (Door.options.help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (Door.options.version) {
    std::fputs(VersionText().c_str(), stdout);
    return 0;
  }
  if (!Door.options.dropfile.empty()) {
    // A drop file makes this a door run: the log starts with it.
    StartSysopLog(CurrentFolder(), Door.options.node, "");
    if (!ReadDropFile(Door.options.dropfile, Door.drop, error)) {
      SilenceStandardError();  // most likely a stdio door: not a word on the caller's screen
      return Complain(error, kExitDropFile);
    }
    Door.have_drop = true;
    DropFile& d = Door.drop;
    StartSysopLog(CurrentFolder(),
                  Door.options.node >= 0 ? Door.options.node
                  : d.node >= 0          ? d.node
                                         : 0,
                  d.alias);
    for (const std::string& note : d.defaulted) SysopLog("défaut : " + note);
    // A serial line (comm type 1) is a terminal; a telnet socket never is.
    if (d.comm_type != 0 &&
        (!DescriptorOpen(d.handle) || (d.comm_type == 2 && ::isatty(d.handle) == 1)))
      FallBackToStdio(d);
    if (d.comm_type == 0) SilenceStandardError();
    if (!d.ansi) {
      // The caller reads this line, on a terminal that knows no colours
      // and no cursor moves: plain ASCII.
      SysopLog("refus : l'appelant n'a pas d'émulation ANSI, statut 0");
      TellCaller("Vorlix demande un terminal ANSI : choisissez l'emulation ANSI et revenez.\r\n");
      return 0;
    }
  }
  // A drop file whose node cannot be read gives node 0.
  Door.node = Door.options.node >= 0 ? Door.options.node
              : Door.have_drop       ? std::max(Door.drop.node, 0)
                                     : -1;
  return -1;
}

int PrepareDoorRun() {
  bool site_door = SiteInDoorMode();
  if (Door.have_drop && !site_door)
    // A caller must never get the File menu and its walk through the drives.
    return Complain(
        "un fichier drop est donné mais vorlix.cfg n'est pas en mode porte "
        "([DOOR_BBS] à 1, [FICHIER_DOOR] le listing)",
        kExitCannotStart);
  Door.door = site_door;
  TerminalLink link;
  if (Door.door) {
    if (!SysopLogOn()) StartSysopLog(CurrentFolder(), Door.node, "");
    link = ChooseTerminalLink(true, Door.have_drop ? &Door.drop : nullptr, ::isatty(0) == 1,
                              std::getenv("VORLIX_CHARSET"), Door.options.rows,
                              Door.options.raw_socket);
    if (link.fd < 0) SilenceStandardError();
  }
  if (Door.node >= 0) {
    V.AreaFileName = NodeFileName("TMP", Door.node);
    V.TagListName = NodeFileName("TAGLIST", Door.node);
  }
  std::string error;
  if (!LockWorkingFiles(Door.node, error)) return Complain(error, kExitCannotStart);
  Door.minute = MinuteSeconds();
  Door.idle_minutes = Door.options.idle >= 0 ? Door.options.idle : Door.door ? kDoorIdleMinutes : 0;
  Door.time_left_minutes = Door.have_drop ? Door.drop.minutes_left : -1;
  if (Door.door) {
    SetTerminalLink(link);
    SysopLog(DoorStartText(link));
  }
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
                                const char* charset_setting, int rows_option, bool raw_socket) {
  TerminalLink link;
  if (!door) return link;
  link.door = true;
  if (drop && drop->comm_type != 0) {
    // The BBS hands over the caller's line itself: a telnet socket, or a
    // serial line it has set up.
    link.fd = drop->handle;
    link.stream = true;
    // A bridge that does the telnet itself hands over a plain stream.
    link.telnet = drop->comm_type == 2 && !raw_socket;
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

std::string DoorStartText(const TerminalLink& link) {
  std::string text = "début : ";
  if (Door.have_drop) {
    const DropFile& d = Door.drop;
    text += "fichier drop " + Door.options.dropfile + " (" +
            (d.kind == DropFile::Kind::kDoor32 ? "DOOR32.SYS" : "DOOR.SYS") + ")";
  } else {
    text += "sans fichier drop";
  }
  if (link.fd >= 0)
    text += std::string(", liaison ") + (link.telnet ? "telnet" : "socket sans telnet") +
            " sur le descripteur " + std::to_string(link.fd);
  else
    text += std::string(", liaison stdio") + (link.stream ? " (flux)" : " (terminal)");
  int rows = link.rows ? link.rows : 25;
  winsize ws{};
  if (!link.stream && ::ioctl(0, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) rows = ws.ws_row;
  text += ", " + std::to_string(rows) + " lignes";
  bool cp437 = ResolveTermProfile(TermEnvOfProcess(), link).charset == Charset::kCp437;
  text += cp437 ? ", cp437" : ", UTF-8";
  text += Door.time_left_minutes >= 0
              ? ", " + std::to_string(Door.time_left_minutes) + " min restantes"
              : std::string(", pas de limite de temps");
  if (Door.idle_minutes > 0) text += ", inactivité " + std::to_string(Door.idle_minutes) + " min";
  return text;
}

std::string DoorEndText(int status, int signal) {
  if (signal > 0) {
    const char* name = sigabbrev_np(signal);
    return "fin : arrêtée par le signal SIG" + std::string(name ? name : "?") +
           (signal == SIGHUP ? " (l'appelant a raccroché)" : "") + ", statut " +
           std::to_string(128 + signal);
  }
  const char* cause = status == kExitQuit        ? "quitter"
                      : status == kExitTimeLimit ? "temps écoulé"
                      : status == kExitIdleLimit ? "inactivité"
                      : status == kExitHangUp    ? "l'appelant a raccroché (fin de la liaison)"
                      : status == kExitRunError  ? "erreur d'exécution"
                                                 : "arrêt";
  return std::string("fin : ") + cause + ", statut " + std::to_string(status);
}

void EndDoorOnLimit() {
  Console& c = Con();
  // Reached in vx_vore, the caller has seen the notice there already.
  if (!c.LimitReachedInChild()) {
    c.SetNotice(" Temps écoulé "_cp);
    c.WaitSeconds(2);
    c.SetNotice("");
  }
  QuitProgram(c.EndedByIdle() ? kExitIdleLimit : kExitTimeLimit);
}
