// LOADTEXT: reads one text's records from QUOX.OVL into the text store.
#include "library/loadtext.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "library/dataformat.h"
#include "platform/errors.h"
#include "shell/trap.h"
#include "toolkit/writeat.h"

namespace quox {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using DataFile = std::unique_ptr<std::FILE, FileCloser>;

// The data file is only ever read: opening it read-only lets a write-protected
// file or directory work, and a missing file is error 53 instead of an empty
// file left behind.
DataFile openDataFile() {
  errno = 0;
  DataFile file(std::fopen(kDataFileName, "rb"));
  if (!file) throwFileError(errno != 0 ? errno : EIO);
  return file;
}

// Record r (from 1) into buffer; bytes beyond the end of the file read as NUL.
void readRecord(std::FILE* file, int r, unsigned char (&buffer)[kRecordSize]) {
  std::fill(std::begin(buffer), std::end(buffer), 0);
  long offset = static_cast<long>(r - 1) * kRecordSize;
  if (std::fseek(file, offset, SEEK_SET) != 0) throwFileError(errno);
  std::size_t got = std::fread(buffer, 1, kRecordSize, file);
  if (got < static_cast<std::size_t>(kRecordSize) && std::ferror(file)) throwFileError(errno);
}

// Take the stored bytes back to characters; a byte below charOffset cannot
// have been written by the packer and stops the program.
std::string decodeRecord(const unsigned char (&buffer)[kRecordSize]) {
  std::string line(kRecordSize, '\0');
  for (int i = 0; i < kRecordSize; ++i) {
    int c = buffer[i] - charOffset;
    if (c < 0) throw RuntimeError(5);
    line[i] = static_cast<char>(c);
  }
  return line;
}

}  // namespace

int LOADTEXT(const RecordRange& range, TextStore& TextLines) {
  // The index never yields more than the store holds; anything else is a call
  // the loader cannot serve.
  if (range.first < 1 || range.last - range.first + 1 > kMaxLines) throw RuntimeError(5);
  TRAPCHECK();
  presentNow();
  DataFile file = openDataFile();
  int n = 1;
  unsigned char buffer[kRecordSize];
  for (int r = range.first; r <= range.last; ++r) {
    TRAPCHECK();
    readRecord(file.get(), r, buffer);
    TextLines[n] = decodeRecord(buffer);
    ++n;
  }
  return n - 1;
}

}  // namespace quox
