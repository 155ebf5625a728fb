#include "common/term/term_backend.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/errors.h"
#include "common/term/handover.h"
#include "common/term/telnet.h"
#include "common/term/term_input.h"
#include "common/term/term_notice.h"
#include "common/term/term_signals.h"
#include "common/term/term_tty.h"

namespace {

// A key poll that finds nothing waits for input with no timeout unless
// something timed is due (see IdleWaitMs). While mouse changes wait their
// turn the wait is short, so queued clicks are all seen.
constexpr double kQueuedWait = 0.01;
// Frames sent during long work that never waits: at most this often, and
// only once the work has gone on this long.
constexpr double kProgressInterval = 0.03;

double MonotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

class TerminalBackend : public Backend {
 public:
  explicit TerminalBackend(const TerminalOptions& options)
      : options_(options),
        profile_(options_.profile),
        renderer_(profile_.charset, profile_.caps),
        parser_(profile_.charset == Charset::kCp437, profile_.escape_joins_key, profile_.bbs_keys) {
    UpdateSize();
  }

  void Present(const Screen& screen) override;
  // Long printing that never waits still ends at once on a quit signal.
  void Printed(const Screen&) override { ThrowIfQuitting(); }
  void Progress(const Screen& screen) override;
  std::string PollKey() override;
  MouseState ReadMouse() override;
  void SettleMouse() override;
  MouseState PeekMouse() override { return notice_ ? MouseState{} : parser_.mouse(); }
  void AcceptPaste(bool on) override { parser_.AcceptPaste(on); }
  bool MousePresent() override { return options_.mouse; }
  int TerminalRows() override;
  double Clock() override;
  void Sleep(double seconds) override;
  void WakeAt(double clock) override;
  void SetOutputDeadline(double clock) override;
  void Beep(int ticks) override;
  void Suspend() override;
  void Resume() override;

 private:
  void ThrowIfQuitting() const;
  bool ApplyTerminalEvents();
  void ReadInput(int timeout_ms);
  int IdleWaitMs() const;
  double MonotonicOf(double clock);
  void Send(const std::string& bytes);
  void FeedInput(std::string_view bytes);
  void UpdateSize();
  bool TooSmall(const Screen& screen) const;

  TerminalOptions options_;
  const TermProfile& profile_;
  FrameRenderer renderer_;
  InputParser parser_;
  std::string frame_;
  double last_frame_ = -1;
  double work_from_ = -1;              // when the last wait for input or sleep ended
  int term_rows_ = 0, term_cols_ = 0;  // 0: unknown, taken as large enough
  bool notice_ = false;                // the small-terminal notice shows
  std::string notice_sent_;            // its frame as last sent
  unsigned reports_seen_ = 0;          // mouse reports taken in at the last key poll
  bool mouse_read_ = false;            // the mouse was read since the last key poll
  bool mouse_moved_ = false;           // and that read changed its state
  bool ended_ = false;                 // end of input, or the terminal is gone
  bool suspended_ = false;
  double wake_at_ = -1;    // monotonic time a caller asked to be woken by; -1 none
  TelnetInput telnet_in_;  // a telnet command split across reads
  std::string telnet_buf_;
};

void TerminalBackend::ThrowIfQuitting() const {
  if (int sig = QuitSignalNumber()) throw QuitSignal{128 + sig};
  if (ended_) throw QuitSignal{kExitHangUp};
}

// True when the terminal changed (a repaint is due).
bool TerminalBackend::ApplyTerminalEvents() {
  if (suspended_) return false;  // the child owns the terminal; Resume sets it up
  bool changed = false;
  if (TakeContinue()) {
    TtyResume();  // the stop gave the shell its settings back
    UpdateSize();
    changed = true;
  }
  if (TakeResize()) {
    UpdateSize();
    changed = true;
  }
  return changed;
}

void TerminalBackend::UpdateSize() {
  int rows = profile_.stream_rows(), cols = kCols;  // a stream's caller has no size to ask
  if (!profile_.stream() && !TtySize(options_.out_fd, rows, cols))
    rows = cols = 0;  // unknown: assume it fits
  term_rows_ = rows;
  term_cols_ = cols;
  renderer_.SetTerminalSize(rows, cols);
  renderer_.Invalidate();
  TtySetRows(rows);
  notice_sent_.clear();
}

// Takes in a resize noted since, so the console can follow it before it
// shows the next frame.
int TerminalBackend::TerminalRows() {
  ApplyTerminalEvents();
  return term_rows_;
}

bool TerminalBackend::TooSmall(const Screen& screen) const {
  if (term_rows_ <= 0 || term_cols_ <= 0) return false;
  return term_rows_ < screen.rows || term_cols_ < kCols;
}

void TerminalBackend::Send(const std::string& bytes) {
  if (ended_ || bytes.empty()) return;
  const std::string* out = &bytes;
  if (profile_.link.telnet) {
    telnet_buf_.clear();
    TelnetDoubleOutput(bytes, telnet_buf_);
    out = &telnet_buf_;
  }
  if (!WriteAll(options_.out_fd, out->data(), out->size())) ended_ = true;
}

// Bytes read from the caller: on a telnet socket only what is not a telnet
// command reaches the keys.
void TerminalBackend::FeedInput(std::string_view bytes) {
  if (!profile_.link.telnet) {
    parser_.Feed(bytes, MonotonicNow());
    return;
  }
  telnet_buf_.clear();
  TelnetStripInput(telnet_in_, bytes, telnet_buf_);
  if (!telnet_buf_.empty()) parser_.Feed(telnet_buf_, MonotonicNow());
}

void TerminalBackend::Present(const Screen& screen) {
  if (suspended_ || ended_) return;
  ApplyTerminalEvents();
  parser_.SetMouseLimits(kCols, screen.rows);
  frame_.clear();
  if (TooSmall(screen)) {
    // A clipped screen would mislead: say what size is needed instead,
    // until the terminal is large enough. Any height from kMinRows up is
    // shown, laid out for it.
    notice_ = true;
    std::string text = SmallTerminalText(kCols, kMinRows, term_cols_, term_rows_);
    const TermCaps& caps = renderer_.caps();
    std::string notice = SmallTerminalFrame(text, term_rows_, term_cols_, profile_.charset,
                                            (caps.sgr0 ? "\x1b[0m" : "") + caps.clear);
    if (notice != notice_sent_) Send(notice);
    notice_sent_ = notice;
    last_frame_ = MonotonicNow();
    return;
  }
  if (notice_) {
    notice_ = false;
    notice_sent_.clear();
    renderer_.Invalidate();  // the notice covered everything: repaint in full
    // What was typed while the notice showed was typed blind, also the keys
    // still waiting to be read: none of it acts on the screen that returns.
    ReadInput(0);
    parser_.Clear();
  }
  renderer_.Render(screen, frame_);
  Send(frame_);  // one write per frame
  last_frame_ = MonotonicNow();
}

void TerminalBackend::Progress(const Screen& screen) {
  ThrowIfQuitting();
  if (MonotonicNow() - std::max(last_frame_, work_from_) >= kProgressInterval) Present(screen);
}

void TerminalBackend::ReadInput(int timeout_ms) {
  // While the key queue is full nothing is read: what the caller sends waits
  // in the kernel (a flood stalls the sender, not our memory). Only the
  // signal pipe is looked at, for a quit.
  if (parser_.Full()) {
    if (SignalWakeFd() < 0) return;
    pollfd sig = {SignalWakeFd(), POLLIN, 0};
    if (poll(&sig, 1, 0) > 0 && (sig.revents & POLLIN)) DrainSignalWake();
    return;
  }
  // The signal pipe ends the wait for a signal that came before it began.
  pollfd pfd[2] = {{options_.in_fd, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
  int n = poll(pfd, pfd[1].fd >= 0 ? 2 : 1, timeout_ms);
  if (n <= 0) return;  // nothing, or a signal: the caller looks at the flags
  if (pfd[1].revents & POLLIN) DrainSignalWake();
  if (!(pfd[0].revents & (POLLIN | POLLHUP | POLLERR))) return;
  char buf[4096];
  ssize_t got = read(options_.in_fd, buf, sizeof buf);
  if (got > 0) {
    FeedInput(std::string_view(buf, static_cast<size_t>(got)));
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    ended_ = true;                  // EOF or EIO: nobody will ever type again
    if (profile_.stream()) return;  // a caller's hang-up sends no signal
    // A closed terminal reads as ended just before its hang-up signal is
    // sent: give the signal a moment, so the exit status tells a hang-up.
    for (int i = 0; i < 20 && !QuitSignalNumber(); ++i) {
      timespec ms{0, 1000000};
      nanosleep(&ms, nullptr);
    }
  }
}

// How long an empty key poll may wait for input, -1 for no limit: short
// while mouse changes are queued for a loop that reads the mouse; never
// past the moment a lone ESC becomes Escape, nor past a wake-up a caller
// asked for (a held button's next step). Idle, it waits for input alone.
int TerminalBackend::IdleWaitMs() const {
  double wait = -1;
  // Only for a loop that reads the mouse: a line editor, which does not,
  // idles as ever.
  if (mouse_read_ && parser_.HasReports()) wait = kQueuedWait;
  double now = MonotonicNow();
  for (double due : {parser_.Deadline(), wake_at_}) {
    if (due < 0) continue;
    double left = std::max(0.0, due - now) + 0.001;
    wait = wait < 0 ? left : std::min(wait, left);
  }
  if (wait < 0) return -1;
  return static_cast<int>(std::ceil(wait * 1000));
}

// A reading of the console clock as monotonic time, which never starts
// again at midnight nor moves with the wall clock: what the waits use.
double TerminalBackend::MonotonicOf(double clock) {
  return MonotonicNow() + std::max(0.0, ClockUntil(Clock(), clock));
}

void TerminalBackend::WakeAt(double clock) {
  double due = MonotonicOf(clock);
  if (wake_at_ < 0 || due < wake_at_) wake_at_ = due;
}

void TerminalBackend::SetOutputDeadline(double clock) {
  TtySetWriteDeadline(clock < 0 ? -1 : MonotonicOf(clock));
}

std::string TerminalBackend::PollKey() {
  ThrowIfQuitting();
  // A terminal that changed since the frame went out wants a repaint now.
  bool changed = ApplyTerminalEvents();
  // Input already here ends the wait below at once, so no read first.
  // Mouse reports that came since the last key poll: the loop's next mouse
  // poll is due at once. A loop that never reads the mouse still idles, as
  // this holds once per arrival. A change the loop's mouse read has just
  // applied is acted on after this poll: no wait before it either.
  bool fresh = parser_.ReportsTaken() != reports_seen_;
  if (!parser_.HasKey() && !fresh && !changed && !mouse_moved_) ReadInput(IdleWaitMs());
  if (wake_at_ >= 0 && MonotonicNow() >= wake_at_) wake_at_ = -1;
  reports_seen_ = parser_.ReportsTaken();
  mouse_read_ = mouse_moved_ = false;
  ThrowIfQuitting();
  work_from_ = MonotonicNow();
  std::string key = parser_.NextKey(work_from_);
  if (notice_) {
    // The user cannot see what a key would act on, but must not be locked
    // out by a height the terminal cannot show: Escape and Q end the program
    // as a quit does (the area file goes, the tags stay).
    if (key == "\x1b" || key == "q" || key == "Q") throw QuitSignal{0};
    return "";
  }
  return key;
}

// Reading the mouse is a poll of its own: it takes in the input waiting
// now, so a state read after a wait is the state of now.
MouseState TerminalBackend::ReadMouse() {
  if (!suspended_) ReadInput(0);
  mouse_read_ = true;
  if (notice_) {
    parser_.SettleMouse();
    MouseState m = parser_.mouse();
    m.buttons = 0;
    return m;
  }
  MouseState before = parser_.mouse();
  parser_.StepMouse();
  const MouseState& now = parser_.mouse();
  if (now.buttons != before.buttons || now.x != before.x || now.y != before.y) mouse_moved_ = true;
  return now;
}

void TerminalBackend::SettleMouse() {
  if (!suspended_) ReadInput(0);
  parser_.SettleMouse();
}

double TerminalBackend::Clock() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t secs = ts.tv_sec;
  tm local{};
  localtime_r(&secs, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(ts.tv_nsec) * 1e-9;
}

void TerminalBackend::Sleep(double seconds) {
  ThrowIfQuitting();
  if (seconds > 0) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
    nanosleep(&ts, nullptr);  // a signal cuts it short, which is what we want
  }
  work_from_ = MonotonicNow();
  ThrowIfQuitting();
}

void TerminalBackend::Beep(int) {
  Send("\a");  // the terminal's bell; it does not wait for the tone
}

void TerminalBackend::Suspend() {
  if (suspended_) return;
  SetTerminalHandedOver(true);
  TtyPause();
  // A vx_vore started now draws on our alternate screen and must not leave it.
  HandScreenOver();
  suspended_ = true;
}

void TerminalBackend::Resume() {
  if (!suspended_) return;
  TakeScreenBack();
  suspended_ = false;
  SetTerminalHandedOver(false);
  TakeContinue();  // whatever stopped meanwhile, the set-up below covers it
  TtyResume();
  UpdateSize();     // the child drew over everything: repaint in full
  parser_.Clear();  // the child had the keys and the mouse meanwhile
  telnet_in_ = TelnetInput{};
}

bool IsOff(const char* v) {
  return v && strcasecmp(v, "off") == 0;
}

}  // namespace

TerminalOptions TerminalOptionsFromEnv() {
  TerminalOptions o;
  o.profile = ResolveTermProfile(TermEnvOfProcess());
  o.mouse = !IsOff(std::getenv("VORLIX_MOUSE"));
  o.shared_screen = ScreenHandedDown();
  return o;
}

std::string TerminalRefusal(const TerminalOptions& options, const char* program) {
  if (options.profile.usable()) return "";
  return TermRefusal(program, std::getenv("TERM"));
}

namespace {

TtyModes ModesOf(const TerminalOptions& options) {
  TtyModes modes;
  modes.mouse = options.mouse;
  modes.shared_screen = options.shared_screen;
  modes.caps = options.profile.caps;
  modes.clear_first = options.profile.leave == ScreenLeave::kClearThenAltScreen;
  return modes;
}

// A door's caller on a pipe or a socket: the same back end without the
// terminal's settings. A caller gone makes writes fail, not kill the process.
std::unique_ptr<Backend> MakeStreamBackend(const TerminalOptions& options) {
  if (fcntl(options.in_fd, F_GETFD) < 0 || fcntl(options.out_fd, F_GETFD) < 0) return nullptr;
  InstallTermSignals();
  signal(SIGPIPE, SIG_IGN);
  TtyModes modes = ModesOf(options);
  modes.rows = options.profile.stream_rows();
  TtyBeginStream(options.in_fd, options.out_fd, modes);
  return std::make_unique<TerminalBackend>(options);
}

}  // namespace

std::unique_ptr<Backend> MakeTerminalBackendOn(const TerminalOptions& options) {
  if (!options.profile.usable()) return nullptr;
  if (options.profile.stream()) return MakeStreamBackend(options);
  if (!isatty(options.in_fd) || !isatty(options.out_fd)) return nullptr;
  InstallTermSignals();
  TtyModes modes = ModesOf(options);
  int rows = 0, cols = 0;
  if (TtySize(options.out_fd, rows, cols)) modes.rows = rows;
  if (!TtyBegin(options.in_fd, options.out_fd, modes)) return nullptr;
  return std::make_unique<TerminalBackend>(options);
}
