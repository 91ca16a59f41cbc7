// Start-up: the colour scheme from the display, the slot strategy, the cursor.
#include <gtest/gtest.h>

#include <cstdlib>

#include "console_test.h"
#include "shell/scheme.h"
#include "shell/startup.h"

namespace quox::test {
namespace {

class Startup : public ConsoleTest {
 protected:
  void TearDown() override {
    ::unsetenv("NO_COLOR");
    ConsoleTest::TearDown();
  }
};

TEST_F(Startup, ColourDisplayLoadsColourColumn) {
  ::unsetenv("NO_COLOR");
  STARTUP();
  EXPECT_EQ(isColour, 1);
  EXPECT_EQ(usePages, 1);
  EXPECT_EQ(currentSlot, 1);
  int expected[] = {9, 15, 3, 14, 2, 15, 2, 3, 15, 1, 3, 3};
  int actual[] = {screenBack, screenFore, accentFore, listFore, listBack, titleFore,
                  titleBack,  noteBack,   noteFore,   soundOn,  dialogBack, creditBack};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(actual[i], expected[i]) << i;
  EXPECT_EQ(ATTR(screenBack, screenFore), 0x1F);
  EXPECT_EQ(cursorState().visible, 0);
}

TEST_F(Startup, NoColorOrFewColoursGiveMonochrome) {
  struct Case {
    const char* noColor;
    int colours;
    int isColourExpected;
  } cases[] = {{"1", 256, 0}, {"", 256, 1}, {nullptr, 2, 0}, {nullptr, 8, 1}};
  for (auto c : cases) {
    platform::HeadlessDevice dev(c.colours);
    platform::setDevice(&dev);
    if (c.noColor) ::setenv("NO_COLOR", c.noColor, 1); else ::unsetenv("NO_COLOR");
    STARTUP();
    EXPECT_EQ(isColour, c.isColourExpected) << c.colours;
    EXPECT_EQ(usePages, isColour);
    platform::setDevice(&device);
  }
  ::setenv("NO_COLOR", "1", 1);
  STARTUP();
  int expected[] = {7, 0, 0, 7, 0, 15, 0, 0, 15, 1, 7, 15};
  int actual[] = {screenBack, screenFore, accentFore, listFore, listBack, titleFore,
                  titleBack,  noteBack,   noteFore,   soundOn,  dialogBack, creditBack};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(actual[i], expected[i]) << i;
  EXPECT_EQ(ATTR(creditBack, 0), 0x70);
}

}  // namespace
}  // namespace quox::test
