// Screen slots in pages and in Save1.PIC/Save2.PIC, and SCROLLWIN.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "console_test.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "shell/scheme.h"
#include "toolkit/newscrn.h"
#include "toolkit/slots.h"
#include "toolkit/writeat.h"

namespace quox::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> fileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void fillScreen(char c, int attribute) {
  for (int r = 1; r <= 25; ++r) WRITEAT(std::string(80, c), r, 1, attribute);
}

int errorOf(auto&& body) {
  try {
    body();
  } catch (const RuntimeError& e) {
    return e.number();
  }
  return 0;
}

class Slots : public ConsoleTest {};

TEST_F(Slots, MonochromeSlot2FileLayoutAndRestore) {
  useMonochrome();
  fillScreen('s', 0x70);
  std::string saved = screen();
  currentSlot = 2;
  SAVEBUF();
  auto bytes = fileBytes("Save2.PIC");
  ASSERT_EQ(bytes.size(), 4007u);
  std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + 7);
  EXPECT_EQ(header, (std::vector<std::uint8_t>{0xFD, 0x00, 0xB0, 0x00, 0x00, 0xA0, 0x0F}));
  EXPECT_EQ(std::string(bytes.begin() + 7, bytes.end()), saved);
  fillScreen('o', 0x07);
  RESTBUF();
  EXPECT_EQ(screen(), saved);
  EXPECT_FALSE(fs::exists("Save2.PIC"));
  // A second restore without a save: the file is gone.
  EXPECT_EQ(errorOf([] { RESTBUF(); }), 53);
}

TEST_F(Slots, MonochromeSlot1IsWrittenAnewAtEachRestore) {
  useMonochrome();
  fillScreen('b', 0x70);
  std::string backdrop = screen();
  SAVEBUF();
  fillScreen('m', 0x07);
  RESTBUF();
  EXPECT_EQ(screen(), backdrop);
  ASSERT_TRUE(fs::exists("Save1.PIC"));
  fillScreen('n', 0x07);
  RESTBUF();
  EXPECT_EQ(screen(), backdrop);
}

TEST_F(Slots, ColourUsesPagesAndNoFiles) {
  fillScreen('1', 0x1F);
  std::string one = screen();
  SAVEBUF();
  fillScreen('2', 0x13);
  std::string two = screen();
  currentSlot = 2;
  SAVEBUF();
  fillScreen('x', 0x07);
  RESTBUF();
  EXPECT_EQ(screen(), two);
  RESTBUF();  // pages can be restored again
  EXPECT_EQ(screen(), two);
  currentSlot = 1;
  RESTBUF();
  EXPECT_EQ(screen(), one);
  EXPECT_TRUE(fs::is_empty(fs::current_path()));
}

TEST_F(Slots, ShortLengthFieldRestoresOnlyThatMuch) {
  std::vector<std::uint8_t> file = {0xFD, 0x00, 0xB8, 0, 0, 4, 0, 'a', 0x1F, 'b', 0x1F};
  platform::writeWholeFile("Part.PIC", file);
  fillScreen('z', 0x07);
  LOADSCRN("Part");
  EXPECT_EQ(text(1, 1, 3), "abz");
  EXPECT_EQ(attr(1, 2), 0x1F);
  EXPECT_EQ(attr(1, 3), 0x07);
  EXPECT_FALSE(fs::exists("Part.PIC"));
}

TEST_F(Slots, OverlongLengthFieldNeverWritesPastTheScreen) {
  std::vector<std::uint8_t> file(7 + 0xFFFF, 'q');
  const std::uint8_t header[] = {0xFD, 0x00, 0xB8, 0, 0, 0xFF, 0xFF};
  std::copy(std::begin(header), std::end(header), file.begin());
  platform::writeWholeFile("Big.PIC", file);
  videoPage(1)[0] = 0x55;
  LOADSCRN("Big");
  EXPECT_EQ(ch(25, 80), 'q');
  EXPECT_EQ(videoMemory[kScreenBytes], 0);
  EXPECT_EQ(videoPage(1)[0], 0x55);
}

TEST_F(Slots, BrokenFilesGiveError54) {
  struct Case {
    std::vector<std::uint8_t> bytes;
  } cases[] = {{{0xFD, 0, 0xB8}}, {{0xFD, 0, 0xB8, 0, 0, 0xA0, 0x0F, 'x'}}};
  for (const auto& c : cases) {
    platform::writeWholeFile("Bad.PIC", c.bytes);
    EXPECT_EQ(errorOf([] { LOADSCRN("Bad"); }), 54);
  }
}

TEST_F(Slots, SaveDoesNotFollowAPlantedLink) {
  useMonochrome();
  platform::writeWholeFile("victim", {'k', 'e', 'e', 'p'});
  ASSERT_EQ(::symlink("victim", "Save1.PIC"), 0);
  EXPECT_NE(errorOf([] { SAVEBUF(); }), 0);
  EXPECT_EQ(fileBytes("victim"), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
}

TEST_F(Slots, SaveReplacesALongerOldFile) {
  std::vector<std::uint8_t> old(9000, 'o');
  platform::writeWholeFile("Save1.PIC", old);
  useMonochrome();
  SAVEBUF();
  EXPECT_EQ(fileBytes("Save1.PIC").size(), 4007u);
}

class Scrollwin : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    for (int r = 1; r <= 25; ++r) {
      WRITEAT(std::string(1, '|') + std::string(78, static_cast<char>('A' + r)) + "|", r, 1,
              0x1F);
    }
  }
};

TEST_F(Scrollwin, UpMovesRowsAndWritesBottomLine) {
  std::string line(78, 'n');
  SCROLLWIN(5, 2, 24, 79, 1, 1, 3, 9, line);
  for (int r = 5; r <= 23; ++r) EXPECT_EQ(ch(r, 2), 'A' + r + 1) << r;
  EXPECT_EQ(text(24, 2, 78), line);
  EXPECT_EQ(attr(24, 2), 0x13);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(ch(r, 1), '|');
    EXPECT_EQ(ch(r, 80), '|');
  }
  EXPECT_EQ(ch(4, 2), 'A' + 4);
  EXPECT_EQ(ch(25, 2), 'A' + 25);
  EXPECT_EQ(device.scrolls(), 1);
}

TEST_F(Scrollwin, DownMovesRowsAndWritesTopLine) {
  SCROLLWIN(5, 2, 24, 79, 1, -1, 3, 9, std::string(78, 'n'));
  for (int r = 6; r <= 24; ++r) EXPECT_EQ(ch(r, 2), 'A' + r - 1) << r;
  EXPECT_EQ(ch(5, 2), 'n');
}

TEST_F(Scrollwin, ShortLineLeavesRestBlankInWindowAttribute) {
  SCROLLWIN(5, 2, 24, 79, 1, 1, 3, 9, "short");
  EXPECT_EQ(text(24, 2, 6), "short ");
  EXPECT_EQ(ch(24, 79), ' ');
  EXPECT_EQ(attr(24, 79), 0x13);
}

TEST_F(Scrollwin, LongLineRunsPastWindow) {
  SCROLLWIN(5, 2, 24, 60, 1, 1, 3, 9, std::string(70, 'L'));
  EXPECT_EQ(ch(24, 71), 'L');
  EXPECT_EQ(ch(24, 72), 'A' + 24);
}

TEST_F(Scrollwin, SeveralLinesBlankTheOtherFreedRows) {
  SCROLLWIN(5, 2, 24, 79, 3, 1, 3, 9, "new");
  EXPECT_EQ(ch(21, 2), 'A' + 24);
  EXPECT_EQ(ch(22, 2), ' ');
  EXPECT_EQ(ch(23, 2), ' ');
  EXPECT_EQ(ch(24, 2), 'n');
}

}  // namespace
}  // namespace quox::test
