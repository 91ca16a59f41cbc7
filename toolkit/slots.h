// Screen slots: whole-screen copies in video pages (colour) or in the files
// Save1.PIC and Save2.PIC (monochrome).
#pragma once

namespace quox {

// Save the shown screen into slot currentSlot.
void SAVEBUF();

// Show the screen kept in slot currentSlot.
void RESTBUF();

}  // namespace quox
