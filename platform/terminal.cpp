// openTerminal, closeTerminal: the terminal device on ncursesw. Page 0 is the
// truth; ncurses' screen is a cache of it that doupdate brings to the
// terminal, sending only what changed. Keys are read from fd 0 by our own
// decoder, not by ncurses.
#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstring>
#include <thread>

#include "platform/cp437.h"
#include "platform/keydecode.h"
#include "platform/signals.h"
#include "platform/sound.h"

// Last: term.h defines a macro for every terminfo capability name, among
// them tone and bell, which are Device methods.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#undef tone
#undef bell

namespace quox::platform {

namespace {

// PC colour number (0-7) to ANSI colour number: PC 1 is blue, ANSI 1 red.
constexpr short kAnsi[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                            COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

using Clock = std::chrono::steady_clock;

// What closeTerminal needs to put back, shared by every way out.
struct TtyState {
  bool active = false;
  SCREEN* screen = nullptr;
  int stderrCopy = -1;
  bool cursorShaped = false;
  std::string cursorReset;  // Se, or DECSCUSR 0
  std::unique_ptr<Sound> sound;
} tty;

std::string capability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

void writeAll(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// A readable stand-in for a glyph where the locale is not UTF-8: the
// terminal's line-drawing set for lines, blocks and a few symbols, ASCII
// for the rest.
chtype narrowGlyph(unsigned char code) {
  static const char kLow[] = " ooV*** #o#mfdd*><|!PS_|^v><L-^v";
  static const char kHigh[] =
      "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>"
      "###|+++++|+++++++++++-+++++++=+++++++++++++#####"
      "aBGpSsutFTOd8fen=+><()/~o..Vn2# ";
  switch (code) {
    case 176: case 177: return ACS_CKBOARD;
    case 178: return ACS_BOARD;
    case 179: case 186: return ACS_VLINE;
    case 196: case 205: return ACS_HLINE;
    case 180: case 181: case 182: case 185: return ACS_RTEE;
    case 195: case 198: case 199: case 204: return ACS_LTEE;
    case 193: case 202: case 207: case 208: return ACS_BTEE;
    case 194: case 203: case 209: case 210: return ACS_TTEE;
    case 197: case 206: case 215: case 216: return ACS_PLUS;
    case 191: case 183: case 184: case 187: return ACS_URCORNER;
    case 192: case 200: case 211: case 212: return ACS_LLCORNER;
    case 217: case 188: case 189: case 190: return ACS_LRCORNER;
    case 218: case 201: case 213: case 214: return ACS_ULCORNER;
    case 219: case 220: case 221: case 222: case 223: return ACS_BLOCK;
    case 4: return ACS_DIAMOND;
    case 7: case 249: case 250: return ACS_BULLET;
    case 24: case 30: return ACS_UARROW;
    case 25: case 31: return ACS_DARROW;
    case 26: case 16: return ACS_RARROW;
    case 27: case 17: return ACS_LARROW;
    case 156: return ACS_STERLING;
    case 227: return ACS_PI;
    case 241: return ACS_PLMINUS;
    case 242: return ACS_GEQUAL;
    case 243: return ACS_LEQUAL;
    case 248: return ACS_DEGREE;
    default: break;
  }
  if (code < 32) return static_cast<unsigned char>(kLow[code]);
  if (code == 127) return '^';
  if (code >= 128) return static_cast<unsigned char>(kHigh[code - 128]);
  return code;
}

class Terminal final : public Device {
 public:
  Terminal() {
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (has_colors()) {
      start_color();
      // Pair 0 as the terminal's own colours: the attribute reset that ends
      // every frame is then one short sgr0, and scrolled-in lines need no
      // colour first. Every page cell has an explicit pair anyway.
      use_default_colors();
      colours_ = COLORS;
      sixteen_ = COLORS >= 16 && COLOR_PAIRS > 128;
      for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < (sixteen_ ? 16 : 8); ++fg) {
          short f = kAnsi[fg & 7] + (fg >= 8 ? 8 : 0);
          init_pair(pairOf(fg, bg), f, kAnsi[bg]);
        }
      }
    }
    for (const auto& [cap, key] : kTerminfoKeys) {
      std::string seq = capability(cap);
      if (!seq.empty()) keyTable_.emplace_back(seq, std::string{'\0', static_cast<char>(key)});
    }
    mode_.utf8 = utf8_;
    mode_.extra = &keyTable_;
    shapeCap_ = capability("Ss");
    std::memset(shown_, 0, sizeof shown_);
    checkSize();
  }

  int colours() const override { return colours_; }
  void useColour(bool colour) override { useColour_ = colour; }

  void present(const std::uint8_t* page0, const Cursor& cursor) override {
    std::memcpy(shown_, page0, kPageBytes);
    cursor_ = cursor;
    draw(false);
  }

  // ncurses finds a window scroll by itself (its line hashing sees rows
  // that moved whole, frame sides included) and sends it as a terminal
  // scroll; shifting its picture of the terminal behind its back would leave
  // that hashing stale, so nothing is done here.
  void scrolled(int, int, int, int, int, int) override {}

  void readKeys(int timeoutMs, std::deque<std::string>& keys) override;

  double now() override {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
  }

  void sleepFor(double seconds) override {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }

  void tone(int frequency, double seconds) override {
    if (tty.sound) tty.sound->tone(frequency, seconds);
  }

  void bell() override { beep(); }

 private:
  // terminfo's names of the keys and the PC scan codes they give.
  static constexpr std::pair<const char*, int> kTerminfoKeys[] = {
      {"kcuu1", 72}, {"kcud1", 80}, {"kcub1", 75}, {"kcuf1", 77}, {"khome", 71},
      {"kend", 79},  {"kpp", 73},   {"knp", 81},   {"kich1", 82}, {"kdch1", 83},
      {"kf1", 59},   {"kf2", 60},   {"kf3", 61},   {"kf4", 62},   {"kf5", 63},
      {"kf6", 64},   {"kf7", 65},   {"kf8", 66},   {"kf9", 67},   {"kf10", 68},
      {"kf11", 133}, {"kf12", 134}};

  short pairOf(int fg, int bg) const {
    return static_cast<short>(sixteen_ ? 1 + bg * 16 + fg : 1 + bg * 8 + (fg & 7));
  }

  void putCell(int y, int x, std::uint8_t code, std::uint8_t attribute, bool colour);
  void draw(bool full);
  void showCursor();
  void blackenOutside();
  void checkSize();
  void handleSignals();
  void suspend();

  bool utf8_ = true;
  int colours_ = 0;
  bool useColour_ = false;  // until start-up has chosen the scheme
  bool sixteen_ = false;
  bool tooSmall_ = false;
  int drawnColour_ = -1;  // the rendering the terminal shows, -1 none yet
  std::uint8_t shown_[kPageBytes];
  std::uint8_t drawn_[kPageBytes];
  Cursor cursor_;
  int cursorStyle_ = 0;  // DECSCUSR number last sent, 0 none
  KeyTable keyTable_;
  KeyInputMode mode_;
  std::string shapeCap_;
  std::string pending_;
  Clock::time_point lastByte_{};
};

// One cell of page 0 into ncurses' screen, in colour or as a monochrome
// adapter shows it.
void Terminal::putCell(int y, int x, std::uint8_t code, std::uint8_t attribute, bool colour) {
  int fg = attribute & 15, bg = (attribute >> 4) & 7;
  attr_t attrs = (attribute & 0x80) ? A_BLINK : A_NORMAL;
  short pair = 0;
  if (colour) {
    if (!sixteen_ && fg >= 8) attrs |= A_BOLD;
    pair = pairOf(fg, bg);
    if (!sixteen_ && pair > COLOR_PAIRS - 1) {
      pair = pairOf(7, 0);  // black on black: the glyph cannot be seen anyway
      code = ' ';
    }
  } else {
    if ((fg & 7) == 0 && bg == 0) code = ' ';  // invisible
    if (bg == 7) attrs |= A_REVERSE;
    if (fg >= 8) attrs |= A_BOLD;
    if ((fg & 7) == 1 && bg == 0) attrs |= A_UNDERLINE;
  }
  if (!utf8_) {
    chtype ch = code == 0 ? ' ' : narrowGlyph(code);
    mvwaddch(stdscr, y, x, ch | attrs | COLOR_PAIR(pair));
    return;
  }
  wchar_t wch[2] = {code == 0 ? L' ' : static_cast<wchar_t>(cp437ToUnicode(code)), 0};
  cchar_t cell;
  setcchar(&cell, wch, attrs, pair, nullptr);
  mvwadd_wch(stdscr, y, x, &cell);
}

// Bring ncurses' screen in step with page 0 and let doupdate send the
// difference. `full` repaints everything (new size, back from a stop).
void Terminal::draw(bool full) {
  bool colour = useColour_ && colours_ >= 8;
  if (tooSmall_) return;
  if (drawnColour_ != (colour ? 1 : 0)) {
    full = true;
    drawnColour_ = colour ? 1 : 0;
    wbkgdset(stdscr, ' ');
    werase(stdscr);
  }
  if (full && colour) blackenOutside();
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      int i = (y * kColumns + x) * 2;
      if (!full && shown_[i] == drawn_[i] && shown_[i + 1] == drawn_[i + 1]) continue;
      putCell(y, x, shown_[i], shown_[i + 1], colour);
    }
  }
  std::memcpy(drawn_, shown_, kPageBytes);
  showCursor();
  wnoutrefresh(stdscr);
  doupdate();
  // The cursor shape is not an ncurses notion; send it after the frame.
  if (cursor_.visible && !shapeCap_.empty()) {
    int style = cursor_.stop - cursor_.start >= 4 ? 2 : 4;  // steady block / underline
    if (style != cursorStyle_) {
      char* s = tiparm(shapeCap_.c_str(), style);
      if (s) writeAll(s);
      cursorStyle_ = style;
      tty.cursorShaped = true;
    }
  }
}

// Paint the part of a larger terminal outside the 80 x 25 screen black.
void Terminal::blackenOutside() {
  chtype blank = ' ' | COLOR_PAIR(pairOf(7, 0));
  for (int y = 0; y < LINES; ++y) {
    for (int x = (y < kRows ? kColumns : 0); x < COLS; ++x) mvwaddch(stdscr, y, x, blank);
  }
}

void Terminal::showCursor() {
  if (cursor_.visible) {
    leaveok(stdscr, FALSE);
    curs_set(1);
    wmove(stdscr, cursor_.row - 1, cursor_.column - 1);
  } else {
    curs_set(0);
    leaveok(stdscr, TRUE);
  }
}

// Follow the terminal's size: below 80 x 25 only a request to enlarge it.
void Terminal::checkSize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resize_term(ws.ws_row, ws.ws_col);
  }
  tooSmall_ = LINES < kRows || COLS < kColumns;
  drawnColour_ = -1;
  if (tooSmall_) {
    wbkgdset(stdscr, ' ');
    werase(stdscr);
    char line[128];
    std::snprintf(line, sizeof line, "Please make the terminal at least 80 x 25 (it is %d x %d).",
                  COLS, LINES);
    mvwaddnstr(stdscr, 0, 0, line, COLS);
    curs_set(0);
    wnoutrefresh(stdscr);
    doupdate();
  }
}

// Give the terminal back while stopped (Ctrl+Z) and redraw on return.
void Terminal::suspend() {
  if (tty.cursorShaped) writeAll(tty.cursorReset);
  cursorStyle_ = 0;
  endwin();
  stopSelf();
  reset_prog_mode();
  clearok(curscr, TRUE);
  checkSize();
  draw(true);
}

void Terminal::handleSignals() {
  PendingSignals s = takeSignals();
  if (s.terminate) throw Terminated{s.terminate};
  if (s.stopRequest) {
    suspend();
  } else if (s.resized || s.continued) {
    clearok(curscr, TRUE);
    checkSize();
    draw(true);
  }
}

void Terminal::readKeys(int timeoutMs, std::deque<std::string>& keys) {
  auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  auto sinceLast = [this] {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastByte_).count());
  };
  for (;;) {
    handleSignals();
    if (!pending_.empty()) {
      auto got = decodeKeys(pending_, sinceLast(), mode_);
      if (!got.empty()) {
        for (auto& k : got) keys.push_back(std::move(k));
        return;
      }
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    bool expired = left.count() <= 0;
    int wait = expired ? 0 : static_cast<int>(left.count());
    // An unfinished sequence is decided as soon as its wait is over.
    if (!pending_.empty()) wait = std::min(wait, std::max(1, kEscapeWaitMs - sinceLast()));
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalWakeFd(), POLLIN, 0}};
    int r = poll(fds, 2, wait);
    if (r < 0 && errno == EINTR) continue;
    if (r > 0 && fds[0].revents) {
      char buffer[4096];
      ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        pending_.append(buffer, static_cast<std::size_t>(n));
        lastByte_ = Clock::now();
        continue;
      }
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) throw Terminated{SIGHUP};
    }
    if (r > 0) continue;
    if (expired && (pending_.empty() || sinceLast() < kEscapeWaitMs)) return;
  }
}

}  // namespace

std::unique_ptr<Device> openTerminal(std::string& error) {
  std::setlocale(LC_ALL, "");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "quox: standard input and output must be a terminal";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  int status = 0;
  if (term == nullptr || *term == '\0' || setupterm(term, STDOUT_FILENO, &status) != OK) {
    error = std::string("quox: terminal type '") + (term ? term : "") + "' is unknown";
    return nullptr;
  }
  del_curterm(cur_term);
  termios userModes{};
  tcgetattr(STDIN_FILENO, &userModes);

  // Nothing but our screen may reach the terminal: stderr goes to /dev/null.
  std::fflush(stderr);
  tty.stderrCopy = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 10);
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, STDERR_FILENO);
    close(null);
  }

  tty.screen = newterm(term, stdout, stdin);
  if (tty.screen == nullptr) {
    if (tty.stderrCopy >= 0) dup2(tty.stderrCopy, STDERR_FILENO);
    error = "quox: cannot use the terminal";
    return nullptr;
  }
  tty.active = true;
  cbreak();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);  // application cursor keys, as terminfo's key strings expect
  idlok(stdscr, TRUE);  // a window scroll may use the terminal's line operations
  scrollok(stdscr, FALSE);
  curs_set(0);
  leaveok(stdscr, TRUE);

  tty.cursorReset = capability("Se");
  if (tty.cursorReset.empty() && !capability("Ss").empty()) tty.cursorReset = "\x1b[0 q";
  std::string restore = tty.cursorReset + capability("sgr0") + capability("rmkx") +
                        capability("cnorm") + capability("rmcup");
  installSignals(STDOUT_FILENO, restore, userModes, tty.stderrCopy);
  tty.sound = std::make_unique<Sound>();  // opens the audio device in the background
  return std::make_unique<Terminal>();
}

void closeTerminal() {
  if (!tty.active) return;
  tty.active = false;
  tty.sound.reset();  // while stderr still goes nowhere
  if (tty.cursorShaped) writeAll(tty.cursorReset);
  curs_set(1);
  endwin();
  removeSignals();
  delscreen(tty.screen);
  tty.screen = nullptr;
  std::fflush(stdout);
  if (tty.stderrCopy >= 0) {
    dup2(tty.stderrCopy, STDERR_FILENO);
    close(tty.stderrCopy);
    tty.stderrCopy = -1;
  }
}

}  // namespace quox::platform
