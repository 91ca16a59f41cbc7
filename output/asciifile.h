#pragma once

#include "library/loadtext.h"

namespace quox {

// Set by FILEERR when the export file cannot be opened.
extern int openFailed;

// The export dialog: asks for a name and writes the text to that file.
void ASCIIFILE(const TextStore& TextLines, int lineCount);

}  // namespace quox
