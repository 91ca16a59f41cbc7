// Module NEWSCRN: screen image files and the window scroll.
#pragma once

#include <string>

namespace quox {

// Write the text screen to name + ".PIC": header FDh, segment, 0, 4000, then
// the 4,000 bytes of page 0.
void SAVESCRN(const std::string& name);

// Read name + ".PIC" back into the screen (at most one screen), then delete it.
void LOADSCRN(const std::string& name);

// Move rows top-bottom, columns left-right up (direction 1) or down (-1) by
// `lines`, blank the freed rows, and write text into the freed edge row.
void SCROLLWIN(int top, int left, int bottom, int right, int lines, int direction, int fore,
               int back, const std::string& text);

// The video segment of the screen: B000h on monochrome, B800h on colour.
int videoSegment();

}  // namespace quox
