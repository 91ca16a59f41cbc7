// The export dialog: its screen, the names, the lines written, failed opens,
// ESC, the help screen and write errors.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console_test.h"
#include "output/asciifile.h"
#include "platform/errors.h"
#include "shell/scheme.h"
#include "toolkit/writeat.h"

namespace quox::test {
namespace {

namespace fs = std::filesystem;

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string fileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AsciiFile : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    for (int i = 1; i <= 500; ++i) {
      lines[i] = "Line " + std::to_string(i);
      lines[i].resize(78, '-');
    }
    drawViewer();
    SETCOLOURS(15, 9);
  }

  void drawViewer() {
    for (int r = 1; r <= 25; ++r)
      WRITEAT(std::string(80, static_cast<char>('A' + r)), r, 1, 0x10 + r % 8);
    viewer = screen();
  }

  // Clear the name field, type `name`, press Enter.
  void enterName(const std::string& name) {
    for (int i = 0; i < 12; ++i) device.pushKey(kDel);
    type(name);
    device.pushKey(kEnterKey);
  }

  // Lines first..last of the store as the file holds them.
  std::string linesOf(int first, int last, int count) {
    std::string s;
    for (int i = first; i <= last; ++i) s += (i <= count ? lines[i] : "") + "\r\n";
    return s;
  }

  void expectClosed(const char* what) {
    EXPECT_EQ(screen(), viewer) << what;
    EXPECT_EQ(currentSlot, 1) << what;
    EXPECT_EQ(cursorState().visible, 0) << what;
    EXPECT_EQ(openFailed, 0) << what;
    EXPECT_TRUE(device.scriptEmpty()) << what;
  }

  TextStore lines;
  std::string viewer;
};

TEST_F(AsciiFile, DialogScreen) {
  runToScriptEnd([&] { ASCIIFILE(lines, 10); });
  const int a = 0x3F;  // screenFore 15 on dialogBack 3
  EXPECT_EQ(text(9, 19, 23), std::string(23, ' '));  // the blank outer box
  EXPECT_EQ(attr(9, 19), a);
  EXPECT_EQ(text(16, 19, 23), std::string(23, ' '));
  EXPECT_EQ(text(10, 21, 19), cp("┌─────────────────┐"));
  EXPECT_EQ(text(11, 21, 19), cp("│ Make ASCII-File │"));
  EXPECT_EQ(text(12, 21, 19), cp("├─────────────────┤"));
  EXPECT_EQ(text(13, 21, 19), cp("│ Input Filename: │"));
  EXPECT_EQ(text(14, 21, 19), cp("│ Solution.txt    │"));
  EXPECT_EQ(text(15, 21, 19), cp("└─────────────────┘"));
  EXPECT_EQ(attr(11, 23), a);
  EXPECT_EQ(attr(12, 21), a);
  EXPECT_EQ(attr(14, 23), 0x1F);  // the field in the console colours
  EXPECT_EQ(ch(8, 19), 'A' + 8);  // nothing above the box
  EXPECT_EQ(currentSlot, 2);
  auto cursor = cursorState();
  EXPECT_EQ(cursor.row, 14);
  EXPECT_EQ(cursor.column, 23);
  EXPECT_EQ(cursor.visible, 1);
}

TEST_F(AsciiFile, DefaultNameWritesEveryLine) {
  for (int k : {0, 1, 57, 500}) {
    fs::remove("SOLUTION.TXT");
    drawViewer();
    keys({kEnterKey});
    ASCIIFILE(lines, k);
    EXPECT_EQ(fs::file_size("SOLUTION.TXT"), 80u * k) << k;
    EXPECT_EQ(fileBytes("SOLUTION.TXT"), linesOf(1, k, k)) << k;
    EXPECT_FALSE(fs::exists("Solution.txt"));
    expectClosed("default name");
  }
}

TEST_F(AsciiFile, NamesChooseTheLines) {
  struct Case {
    std::string typed, file;
    int count, first, last;
  } cases[] = {
      {"level.bat", "LEVEL.BAT", 100, 60, 177},
      {"LeVeL.BaT", "LEVEL.BAT", 250, 60, 177},
      {"LEVEL.BAT", "LEVEL.BAT", 0, 60, 177},
      {"levelb.bat", "LEVELB.BAT", 250, 182, 250},
      {"LEVELB.BAT", "LEVELB.BAT", 182, 182, 182},
      {"LEVELB.BAT", "LEVELB.BAT", 181, 182, 181},
      {"LEVEL.BA", "LEVEL.BA", 100, 1, 100},
      {"c:level.bat", "C:LEVEL.BAT", 100, 1, 100},
      {"my-text.txt", "MY-TEXT.TXT", 30, 1, 30},
  };
  for (const auto& c : cases) {
    fs::remove(c.file);
    drawViewer();
    enterName(c.typed);
    ASCIIFILE(lines, c.count);
    ASSERT_TRUE(fs::exists(c.file)) << c.typed;
    EXPECT_EQ(fileBytes(c.file), linesOf(c.first, c.last, c.count)) << c.typed;
    if (c.typed != c.file) {
      EXPECT_FALSE(fs::exists(c.typed)) << c.typed;
    }
    expectClosed(c.typed.c_str());
  }
}

// The typed name is code page 437; the file system gets it in the locale's
// character set (here UTF-8), upper-cased only from a to z.
TEST_F(AsciiFile, NameInTheLocalesCharacterSet) {
  const char* before = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = before ? before : "C";
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  struct Case {
    std::string typed;
    const char* file;
  } cases[] = {{cp("lösung.txt"), "LöSUNG.TXT"}, {cp("äpfel.txt"), "äPFEL.TXT"}};
  for (const auto& c : cases) {
    drawViewer();
    enterName(c.typed);
    ASCIIFILE(lines, 3);
    EXPECT_EQ(fileBytes(c.file), linesOf(1, 3, 3)) << c.file;
    EXPECT_FALSE(fs::exists(upper(c.typed))) << c.file << ": no code page 437 name";
    expectClosed(c.file);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST_F(AsciiFile, LevelBatWithAHundredLinesIs3434Bytes) {
  enterName("LEVEL.BAT");
  ASCIIFILE(lines, 100);
  std::string bytes = fileBytes("LEVEL.BAT");
  EXPECT_EQ(bytes.size(), 3434u);
  EXPECT_EQ(bytes.substr(0, 80), lines[60] + "\r\n");
  EXPECT_EQ(bytes.substr(40 * 80, 80), lines[100] + "\r\n");
  std::string empties;
  for (int i = 0; i < 77; ++i) empties += "\r\n";
  EXPECT_EQ(bytes.substr(41 * 80), empties);
}

TEST_F(AsciiFile, ShortLevelbEmptiesAnExistingFile) {
  std::ofstream("LEVELB.BAT") << "old contents";
  enterName("LEVELB.BAT");
  ASCIIFILE(lines, 181);
  EXPECT_TRUE(fs::exists("LEVELB.BAT"));
  EXPECT_EQ(fs::file_size("LEVELB.BAT"), 0u);
}

TEST_F(AsciiFile, ExportingTwiceReplacesTheFile) {
  keys({kEnterKey});
  ASCIIFILE(lines, 100);
  drawViewer();
  keys({kEnterKey});
  ASCIIFILE(lines, 10);
  EXPECT_EQ(fileBytes("SOLUTION.TXT"), linesOf(1, 10, 10));
}

TEST_F(AsciiFile, FunctionKeyResultIsUsedAsTheName) {
  keys({kF10});
  ASCIIFILE(lines, 5);
  EXPECT_EQ(fileBytes("D"), linesOf(1, 5, 5));
  expectClosed("F10");
  drawViewer();
  keys({kF2});
  ASCIIFILE(lines, 5);
  EXPECT_EQ(fileBytes("<"), linesOf(1, 5, 5));
}

TEST_F(AsciiFile, FailedOpenBeepsAndAsksAgainFromTheDefault) {
  fs::create_directory("DIR.TXT");
  struct Case {
    const char* name;
    const char* typed;
  } cases[] = {
      {"empty name", ""},
      {"directory that does not exist", "nodir/x.txt"},
      {"name of an existing directory", "dir.txt"},
      {"name the locale's character set cannot hold", "\x94.txt"},
  };
  for (const auto& c : cases) {
    drawViewer();
    int bells = device.bells();
    enterName(c.typed);
    runToScriptEnd([&] { ASCIIFILE(lines, 20); });
    EXPECT_EQ(device.bells(), bells + 1) << c.name;
    // The dialog again, the field from the default, the cursor in it.
    EXPECT_EQ(text(13, 23, 15), "Input Filename:") << c.name;
    EXPECT_EQ(text(14, 22, 17), " Solution.txt    ") << c.name;
    EXPECT_EQ(cursorState().column, 23) << c.name;
    EXPECT_EQ(cursorState().visible, 1) << c.name;
    EXPECT_EQ(openFailed, 0) << c.name;
    EXPECT_EQ(currentSlot, 2) << c.name;
    currentSlot = 1;
  }
  EXPECT_TRUE(fs::is_directory("DIR.TXT"));
}

TEST_F(AsciiFile, ThenTheNextAttemptWrites) {
  enterName("");
  enterName("nodir/x.txt");
  keys({kEnterKey});
  ASCIIFILE(lines, 20);
  EXPECT_EQ(device.bells(), 2);
  EXPECT_EQ(fileBytes("SOLUTION.TXT"), linesOf(1, 20, 20));
  expectClosed("after two failures");
}

// Makes a file read-only also for root (the immutable flag), or undoes it.
bool setImmutable(const char* name, bool on) {
  int fd = ::open(name, O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

TEST_F(AsciiFile, ReadOnlyFileFailsToOpen) {
  std::ofstream("RO.TXT") << "keep";
  fs::permissions("RO.TXT", fs::perms::owner_read);
  if (::geteuid() == 0 && !setImmutable("RO.TXT", true))
    GTEST_SKIP() << "running as root on a file system without the immutable flag: "
                    "nothing makes a file read-only for root here";
  struct Unfreeze {  // so that the temporary directory can go, whatever happens
    ~Unfreeze() { setImmutable("RO.TXT", false); }
  } unfreeze;
  enterName("ro.txt");
  keys({kEscKey});
  ASCIIFILE(lines, 20);
  EXPECT_EQ(device.bells(), 1);
  EXPECT_EQ(fileBytes("RO.TXT"), "keep");
  expectClosed("read-only file");
}

TEST_F(AsciiFile, EscLeavesWithoutAFile) {
  keys({"x", kEscKey});
  ASCIIFILE(lines, 20);
  expectClosed("ESC at once");
  EXPECT_TRUE(fs::is_empty(fs::current_path()));
  drawViewer();
  enterName("");
  enterName("");
  keys({kEscKey});
  ASCIIFILE(lines, 20);
  EXPECT_EQ(device.bells(), 2);
  expectClosed("ESC after failures");
  EXPECT_TRUE(fs::is_empty(fs::current_path()));
}

TEST_F(AsciiFile, MonochromeSlotsInFiles) {
  useMonochrome();
  drawViewer();
  enterName("");
  keys({kEnterKey});
  ASCIIFILE(lines, 3);
  EXPECT_EQ(fileBytes("SOLUTION.TXT"), linesOf(1, 3, 3));
  EXPECT_EQ(screen(), viewer);
  EXPECT_FALSE(fs::exists("Save2.PIC"));
  EXPECT_EQ(currentSlot, 1);
}

TEST_F(AsciiFile, WriteErrorEndsWithTheDialogShowingTheName) {
  fs::create_symlink("/dev/full", "FULL.TXT");
  enterName("full.txt");
  try {
    ASCIIFILE(lines, 20);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 61);
  }
  EXPECT_EQ(text(13, 23, 15), "Writing File...");
  EXPECT_EQ(text(14, 23, 16), "FULL.TXT        ");
  EXPECT_EQ(attr(14, 30), 0x3F);
  EXPECT_EQ(attr(14, 37), 0x3F);
  EXPECT_EQ(device.bells(), 0);
}

TEST_F(AsciiFile, HelpLeavesTheDialogAndSlotTwoAsTheyWere) {
  for (int mono = 0; mono <= 1; ++mono) {
    if (mono == 1) useMonochrome();
    drawViewer();
    runToScriptEnd([&] { ASCIIFILE(lines, 20); });
    std::string dialog = screen();
    // Help in the name field: the dialog is back, the edit goes on.
    currentSlot = 1;
    resetConsole();
    SETCOLOURS(15, 9);
    drawViewer();
    bool helpShown = false;
    device.beforeKey = [&](const std::string& key) {
      if (key == "h") helpShown = text(3, 3, 26) == " Keys and their functions:";
    };
    keys({kF1, "h"});
    runToScriptEnd([&] { ASCIIFILE(lines, 20); });
    EXPECT_TRUE(helpShown) << mono;
    EXPECT_EQ(screen(), dialog) << mono;
    // Help again, after a failed open, and then the export finishes.
    currentSlot = 1;
    resetConsole();
    SETCOLOURS(15, 9);
    drawViewer();
    helpShown = false;
    enterName("");
    keys({kF1, "h", "x", kF1, "h", kEnterKey});
    ASCIIFILE(lines, 20);
    EXPECT_TRUE(helpShown) << mono;
    EXPECT_EQ(fileBytes("XOLUTION.TXT"), linesOf(1, 20, 20)) << mono;
    EXPECT_EQ(screen(), viewer) << mono;
    EXPECT_EQ(currentSlot, 1) << mono;
    EXPECT_FALSE(fs::exists("Save2.PIC")) << mono;
    device.beforeKey = nullptr;
  }
}

}  // namespace
}  // namespace quox::test
