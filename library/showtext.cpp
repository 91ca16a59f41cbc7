// SHOWTEXT: the text viewer, a 20-line window over one loaded text.
#include "library/showtext.h"

#include "library/loadtext.h"
#include "library/textrange.h"
#include "output/asciifile.h"
#include "output/printtext.h"
#include "shell/scheme.h"
#include "shell/trap.h"
#include "toolkit/makewind.h"
#include "toolkit/newscrn.h"
#include "toolkit/writeat.h"

namespace quox {

namespace {

constexpr int kFirstRow = 5;   // row of topLine
constexpr int kWindowLines = 20;
constexpr int kPageStep = 19;  // a page keeps one line of the last one

constexpr int kScanUp = 72;
constexpr int kScanPgUp = 73;
constexpr int kScanDown = 80;
constexpr int kScanPgDn = 81;

// Write lines topLine to topLine + 19 on rows 5 to 24; empty entries write nothing.
void drawPage(const TextStore& TextLines, int topLine, int textAttr) {
  for (int n = topLine; n < topLine + kWindowLines; ++n)
    WRITEAT(TextLines[n], n - topLine + kFirstRow, 2, textAttr);
}

// Only a one-character key matches a letter, in either case.
bool isLetterKey(const std::string& key, char upper) {
  return key.size() == 1 && (key[0] == upper || key[0] == upper - 'A' + 'a');
}

}  // namespace

void SHOWTEXT(int code, const std::string& gameName, const std::string& gameSubtitle) {
  TextStore TextLines{};
  int textAttr = ATTR(screenBack, accentFore);
  int topLine = 1;
  int bottomLine = kWindowLines;

  TRAPCHECK();
  RecordRange range = TEXTRANGE(code);
  // Blank the option menu and its shadow, then the "Scanning" notice.
  MAKEWIND(8, 17, 21, 60, 0, accentFore, screenBack, 0, 0, "");
  MAKEWIND(12, 30, 12, 55, 0, titleFore, titleBack, 0, 1, "");
  MAKEWIND(12, 32, 12, 53, 1, titleFore, titleBack, 0, 0, "");
  TRAPCHECK();
  WRITEAT("Scanning the Text...", 12, 33, ATTR(titleBack, listFore));
  int lineCount = LOADTEXT(range, TextLines);
  TRAPCHECK();
  drawPage(TextLines, 1, textAttr);

  for (;;) {
    std::string key = WAITKEY();
    if (key == kEsc) return;
    if (isLetterKey(key, 'P')) {
      PRINTTEXT(TextLines, gameName, gameSubtitle, lineCount);
    } else if (isLetterKey(key, 'A')) {
      ASCIIFILE(TextLines, lineCount);
    } else if (key.size() == 2) {
      // The dialogs put back the screen they covered, so only moves redraw.
      switch (static_cast<unsigned char>(key[1])) {
        case kScanDown:
          if (bottomLine < lineCount) {
            ++topLine, ++bottomLine;
            SCROLLWIN(5, 2, 24, 79, 1, 1, accentFore, screenBack, TextLines[bottomLine]);
          }
          break;
        case kScanUp:
          if (topLine > 1) {
            --topLine, --bottomLine;
            SCROLLWIN(5, 2, 24, 79, 1, -1, accentFore, screenBack, TextLines[topLine]);
          }
          break;
        case kScanPgUp:
          if (topLine > 1) {
            topLine -= kPageStep, bottomLine -= kPageStep;
            if (topLine < 1) topLine = 1, bottomLine = kWindowLines;
            TRAPCHECK();
            drawPage(TextLines, topLine, textAttr);
          }
          break;
        case kScanPgDn:
          if (bottomLine < lineCount) {
            topLine += kPageStep, bottomLine += kPageStep;
            if (bottomLine > lineCount) topLine = lineCount - (kWindowLines - 1), bottomLine = lineCount;
            TRAPCHECK();
            drawPage(TextLines, topLine, textAttr);
          }
          break;
        default:
          break;
      }
    }
  }
}

}  // namespace quox
