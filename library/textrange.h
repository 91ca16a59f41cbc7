// The record index: SolutionCode -> run of records.
#pragma once

namespace quox {

struct RecordRange {
  int first;
  int last;
};

// The range of key code + 1, or records 1-12 for a key not in the table.
RecordRange TEXTRANGE(int code);

}  // namespace quox
