// quoxpack: makes, unpacks and checks the data file QUOX.OVL from one UTF-8
// text file per run of records of the index.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "library/dataformat.h"
#include "library/textrange.h"
#include "platform/cp437.h"

namespace fs = std::filesystem;

namespace {

using quox::charOffset;
using quox::kRecordSize;
using quox::kRecordsUsed;
using quox::RecordRange;

const char* kUsage =
    "Usage: quoxpack build DIR OUT     make the data file OUT from the texts in DIR\n"
    "       quoxpack extract OVL DIR   write the texts of the data file OVL into DIR\n"
    "       quoxpack check OVL         tell whether OVL holds every text QUOX reads\n"
    "       quoxpack ranges            list the texts: file name, lines, choices\n"
    "       quoxpack --help | --version\n";

const char* kHelp =
    "\n"
    "QUOX reads its texts from QUOX.OVL: records of 78 bytes, one screen line\n"
    "each, every code page 437 character code stored plus 1. Each choice of\n"
    "series, game and kind of text reads one run of records; several choices\n"
    "share a run. quoxpack keeps each run as one UTF-8 text file named by its\n"
    "first and last record, e.g. 0121-0177.txt (57 lines); `quoxpack ranges`\n"
    "lists all 63 of them.\n"
    "\n"
    "build   Every run needs its file, with exactly as many lines as the run\n"
    "        has records. A line holds at most 78 characters and is padded with\n"
    "        blanks. Allowed are the characters of code page 437 as they look on\n"
    "        screen (box lines, accented letters, and glyphs such as \xe2\x98\xba for\n"
    "        code 1), except code 255 (no-break space, U+00A0), which the offset\n"
    "        would push past a byte. Control characters (U+0000-U+001F, U+007F:\n"
    "        tab, carriage return, ...) are refused: write the glyph instead.\n"
    "        Nothing is written to OUT unless every file is right.\n"
    "extract Writes each run's file into DIR (made if missing), trailing blanks\n"
    "        removed, so that build gives back the same bytes.\n"
    "check   Reports every run whose records are missing or hold a byte that\n"
    "        does not decode.\n"
    "\n"
    "Exit status: 0 success, 1 a file is wrong, 2 wrong usage.\n";

// The distinct runs of the index and the default run, by first record.
std::vector<RecordRange> textRanges() {
  std::vector<RecordRange> ranges{quox::kDefaultRange};
  for (const auto& entry : quox::indexTable()) ranges.push_back(entry.range);
  std::ranges::sort(ranges, {}, &RecordRange::first);
  auto same = [](const RecordRange& a, const RecordRange& b) { return a.first == b.first; };
  ranges.erase(std::unique(ranges.begin(), ranges.end(), same), ranges.end());
  return ranges;
}

int lineTotal(const RecordRange& r) { return r.last - r.first + 1; }

std::string fileNameOf(const RecordRange& r) {
  char name[32];
  std::snprintf(name, sizeof name, "%04d-%04d.txt", r.first, r.last);
  return name;
}

// "series 1 game 1 option 3, ..." for every choice that reads the run.
std::string choicesOf(const RecordRange& r) {
  std::string out;
  for (const auto& entry : quox::indexTable()) {
    if (entry.range.first != r.first) continue;
    int code = entry.key - 1;
    if (!out.empty()) out += ", ";
    out += std::to_string(code / 100) + "/" + std::to_string(code / 10 % 10) + "/" +
           std::to_string(code % 10);
  }
  return out.empty() ? "every choice without a text of its own" : out;
}

std::string describe(char32_t ch) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
  std::string out = code;
  if (ch == U'\t') return out + " (tab)";
  if (ch == U'\r') return out + " (carriage return)";
  if (ch == 0xA0) return out + " (no-break space)";
  if (ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0))
    out += " '" + quox::platform::utf8Encode(ch) + "'";
  return out;
}

// Errors collected while reading the texts, each "where: what".
struct Problems {
  std::vector<std::string> list;
  void add(const std::string& where, const std::string& what) { list.push_back(where + ": " + what); }
  bool any() const { return !list.empty(); }
  // The first 20, so that one wrong setting (say CR LF line ends) stays readable.
  void print() const {
    std::size_t shown = std::min<std::size_t>(list.size(), 20);
    for (std::size_t i = 0; i < shown; ++i) std::fprintf(stderr, "quoxpack: %s\n", list[i].c_str());
    if (list.size() > shown)
      std::fprintf(stderr, "quoxpack: ... and %zu more problems\n", list.size() - shown);
  }
};

// One UTF-8 character from text at i (advanced past it); nullopt if broken.
std::optional<char32_t> nextChar(const std::string& text, std::size_t& i) {
  unsigned char b = static_cast<unsigned char>(text[i]);
  int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || i + extra >= text.size()) return std::nullopt;
  char32_t ch = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    ch = (ch << 6) | (c & 0x3F);
  }
  static const char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (ch < kLeast[extra] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
  i += extra + 1;
  return ch;
}

// One text line as a stored record, or a problem naming where it went wrong.
std::optional<std::string> encodeLine(const std::string& line, const std::string& where,
                                      Problems& problems) {
  std::string record;
  std::size_t i = 0;
  int column = 0;
  while (i < line.size()) {
    ++column;
    std::string at = where + ":" + std::to_string(column);
    auto ch = nextChar(line, i);
    if (!ch) {
      problems.add(at, "not valid UTF-8");
      return std::nullopt;
    }
    if (*ch < 0x20 || *ch == 0x7F) {
      problems.add(at, "control character " + describe(*ch) +
                           " cannot be stored; write its code page 437 glyph instead");
      return std::nullopt;
    }
    auto code = quox::platform::unicodeToCp437(*ch);
    if (!code) {
      problems.add(at, "character " + describe(*ch) + " has no code page 437 form");
      return std::nullopt;
    }
    if (*code + charOffset > 255) {
      problems.add(at, "character " + describe(*ch) + " is code " + std::to_string(*code) +
                           ", which the data file cannot store");
      return std::nullopt;
    }
    record += static_cast<char>(*code + charOffset);
  }
  if (column > kRecordSize) {
    problems.add(where, "line is " + std::to_string(column) + " characters long; at most " +
                            std::to_string(kRecordSize) + " fit");
    return std::nullopt;
  }
  record.append(kRecordSize - record.size(), static_cast<char>(' ' + charOffset));
  return record;
}

std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

// Lines of a text file: split at LF, a final LF ends the last line.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The stored records of one run from its file, appended to `out`.
void packText(const fs::path& dir, const RecordRange& range, std::string& out, Problems& problems) {
  fs::path path = dir / fileNameOf(range);
  std::string where = path.string();
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    problems.add(where, "missing: records " + std::to_string(range.first) + "-" +
                            std::to_string(range.last) + " need this file of " +
                            std::to_string(lineTotal(range)) + " lines");
    return;
  }
  auto text = readFile(path);
  if (!text) {
    problems.add(where, std::string("cannot be read: ") + std::strerror(errno));
    return;
  }
  auto lines = splitLines(*text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    auto record = encodeLine(lines[n], where + ":" + std::to_string(n + 1), problems);
    if (record) out += *record;
  }
  if (static_cast<int>(lines.size()) != lineTotal(range))
    problems.add(where, "has " + std::to_string(lines.size()) + " lines; records " +
                            std::to_string(range.first) + "-" + std::to_string(range.last) +
                            " need " + std::to_string(lineTotal(range)));
}

// Text files in dir that are named like no run, most likely typing errors.
void strayFiles(const fs::path& dir, const std::vector<RecordRange>& ranges, Problems& problems) {
  std::set<std::string> known;
  for (const auto& r : ranges) known.insert(fileNameOf(r));
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".txt" && !known.contains(name))
      problems.add(entry.path().string(),
                   "no run of records has this name (see `quoxpack ranges`)");
  }
}

// Write bytes to path through a temporary file beside it, so that path is
// either left as it was or holds the whole new file.
bool writeAtomically(const fs::path& path, const std::string& bytes) {
  fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  std::string hidden = ".";
  hidden += path.filename().string();
  hidden += ".XXXXXX";
  std::string pattern = (parent / hidden).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    std::fprintf(stderr, "quoxpack: %s: cannot write there: %s\n", path.string().c_str(),
                 std::strerror(errno));
    return false;
  }
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  bool ok = true;
  while (ok && left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else data += n, left -= static_cast<std::size_t>(n);
  }
  int err = errno;
  ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  if (!ok) err = errno;
  if (::close(fd) != 0 && ok) ok = false, err = errno;
  if (ok && std::rename(name.data(), path.c_str()) != 0) ok = false, err = errno;
  if (!ok) {
    ::unlink(name.data());
    std::fprintf(stderr, "quoxpack: %s: %s\n", path.string().c_str(), std::strerror(err));
  }
  return ok;
}

int build(const fs::path& dir, const fs::path& out) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    std::fprintf(stderr, "quoxpack: %s: not a directory\n", dir.string().c_str());
    return 1;
  }
  auto ranges = textRanges();
  Problems problems;
  strayFiles(dir, ranges, problems);
  std::string bytes;
  for (const auto& range : ranges) packText(dir, range, bytes, problems);
  if (problems.any()) {
    problems.print();
    std::fprintf(stderr, "quoxpack: %s not written\n", out.string().c_str());
    return 1;
  }
  return writeAtomically(out, bytes) ? 0 : 1;
}

// The problem with the stored records of one run, or "" when there is none.
std::string recordProblem(const std::string& data, const RecordRange& range) {
  for (int r = range.first; r <= range.last; ++r) {
    std::size_t start = static_cast<std::size_t>(r - 1) * kRecordSize;
    if (start + kRecordSize > data.size())
      return "record " + std::to_string(r) + " (line " + std::to_string(r - range.first + 1) +
             ") is missing: the file holds " + std::to_string(data.size() / kRecordSize) +
             " whole records";
    for (int c = 0; c < kRecordSize; ++c) {
      int b = static_cast<unsigned char>(data[start + c]);
      if (b < charOffset)
        return "record " + std::to_string(r) + " (line " + std::to_string(r - range.first + 1) +
               "), column " + std::to_string(c + 1) + ": byte " + std::to_string(b) +
               " is below the offset " + std::to_string(charOffset);
    }
  }
  return "";
}

int check(const fs::path& ovl) {
  auto data = readFile(ovl);
  if (!data) {
    std::fprintf(stderr, "quoxpack: %s: %s\n", ovl.string().c_str(), std::strerror(errno));
    return 1;
  }
  int bad = 0;
  for (const auto& range : textRanges()) {
    std::string problem = recordProblem(*data, range);
    if (problem.empty()) continue;
    ++bad;
    std::printf("%s: text %d-%d (%s): %s\n", ovl.string().c_str(), range.first, range.last,
                choicesOf(range).c_str(), problem.c_str());
  }
  if (bad > 0) {
    std::printf("%s: %d of %zu texts would stop QUOX\n", ovl.string().c_str(), bad,
                textRanges().size());
    return 1;
  }
  std::printf("%s: all %zu texts (records 1-%d) are present and decodable\n",
              ovl.string().c_str(), textRanges().size(), kRecordsUsed);
  return 0;
}

// A stored record as a UTF-8 line without its trailing blanks; nullopt for
// code 0, which no text line can express (it shows as a blank).
std::optional<std::string> decodeRecord(const std::string& stored) {
  std::string codes;
  for (char b : stored) {
    int code = static_cast<unsigned char>(b) - charOffset;
    if (code <= 0) return std::nullopt;
    codes += static_cast<char>(code);
  }
  codes.erase(codes.find_last_not_of(' ') + 1);
  return quox::platform::cp437ToUtf8(codes);
}

int extract(const fs::path& ovl, const fs::path& dir) {
  auto data = readFile(ovl);
  if (!data) {
    std::fprintf(stderr, "quoxpack: %s: %s\n", ovl.string().c_str(), std::strerror(errno));
    return 1;
  }
  // Decode everything first: a file that cannot be unpacked leaves DIR alone.
  std::vector<std::pair<fs::path, std::string>> texts;
  Problems problems;
  for (const auto& range : textRanges()) {
    std::string problem = recordProblem(*data, range);
    std::string where = ovl.string() + ": text " + fileNameOf(range);
    if (!problem.empty()) {
      problems.add(where, problem);
      continue;
    }
    std::string text;
    for (int r = range.first; r <= range.last; ++r) {
      auto line = decodeRecord(data->substr(static_cast<std::size_t>(r - 1) * kRecordSize, kRecordSize));
      if (!line) {
        problems.add(where, "record " + std::to_string(r) +
                                " holds code 0, which a text file cannot express");
        break;
      }
      text += *line + "\n";
    }
    texts.emplace_back(dir / fileNameOf(range), text);
  }
  if (problems.any()) {
    problems.print();
    std::fprintf(stderr, "quoxpack: nothing written to %s\n", dir.string().c_str());
    return 1;
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "quoxpack: %s: %s\n", dir.string().c_str(), ec.message().c_str());
    return 1;
  }
  for (const auto& [path, text] : texts)
    if (!writeAtomically(path, text)) return 1;
  return 0;
}

int ranges() {
  for (const auto& r : textRanges())
    std::printf("%s  %3d lines  %s\n", fileNameOf(r).c_str(), lineTotal(r), choicesOf(r).c_str());
  std::printf("(choices are series/game/option, as numbered in QUOX's menus)\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("%s%s", kUsage, kHelp);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") return std::printf("quoxpack " QUOX_VERSION "\n") < 0;
  if (args.size() == 3 && args[0] == "build") return build(args[1], args[2]);
  if (args.size() == 3 && args[0] == "extract") return extract(args[1], args[2]);
  if (args.size() == 2 && args[0] == "check") return check(args[1]);
  if (args.size() == 1 && args[0] == "ranges") return ranges();
  std::fprintf(stderr, "%s", kUsage);
  return 2;
}
