// quoxpack, run as the built program: build, extract and check, and every
// way a text directory can be wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "console_test.h"
#include "library/dataformat.h"
#include "platform/cp437.h"

namespace quox::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSample = fs::path(QUOX_SOURCE_DIR) / "data" / "sample";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

struct Result {
  int status;
  std::string out, err;
};

class QuoxPack : public ConsoleTest {
 protected:
  // Result quoxpack with `args` (already quoted as the shell needs them).
  Result pack(const std::string& args) {
    std::string cmd = std::string("'") + QUOX_BINARY_DIR + "/quoxpack' " + args +
                      " >run.out 2>run.err";
    int raw = std::system(cmd.c_str());
    Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp("run.out"), slurp("run.err")};
    fs::remove("run.out");
    fs::remove("run.err");
    return r;
  }

  // A private copy of the sample texts to spoil.
  void copySample(const fs::path& to) { fs::copy(kSample, to, fs::copy_options::recursive); }

  // Lines of a text file, each without its LF.
  static std::vector<std::string> linesOf(const fs::path& p) {
    std::vector<std::string> lines;
    std::istringstream in(slurp(p));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static void writeLines(const fs::path& p, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    spit(p, text);
  }

  // Names in the temp directory, apart from the given ones.
  std::vector<std::string> othersThan(std::initializer_list<std::string> known) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(directory)) {
      std::string name = e.path().filename().string();
      if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
    }
    return out;
  }
};

TEST_F(QuoxPack, BuildExtractBuildGivesTheSameBytes) {
  Result first = pack("build '" + kSample.string() + "' a.ovl");
  ASSERT_EQ(first.status, 0) << first.err;
  std::string a = slurp("a.ovl");
  EXPECT_EQ(a.size(), static_cast<std::size_t>(kRecordsUsed * kRecordSize));
  ASSERT_EQ(pack("extract a.ovl texts").status, 0);
  ASSERT_EQ(pack("build texts b.ovl").status, 0);
  EXPECT_TRUE(slurp("b.ovl") == a) << "b.ovl differs from a.ovl";
  // The sample texts carry no trailing blanks, so extract gives them back.
  int files = 0;
  for (const auto& e : fs::directory_iterator(kSample)) {
    ++files;
    EXPECT_EQ(slurp(fs::path("texts") / e.path().filename()), slurp(e.path()))
        << e.path().filename();
  }
  EXPECT_EQ(files, 63);
  Result check = pack("check a.ovl");
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("all 63 texts"), std::string::npos) << check.out;
}

TEST_F(QuoxPack, EveryStorableCodeSurvivesTheRoundTrip) {
  copySample("texts");
  // Codes 1-254 as their screen glyphs, over four lines of text 13-22,
  // and a line with trailing blanks and blanks inside.
  std::string codes;
  for (int c = 1; c <= 254; ++c) codes += static_cast<char>(c);
  auto lines = linesOf("texts/0013-0022.txt");
  for (int i = 0; i < 4; ++i) lines[i] = platform::cp437ToUtf8(codes.substr(i * 78, 78));
  lines[4] = "  two  blanks   inside, three after   ";
  writeLines("texts/0013-0022.txt", lines);
  ASSERT_EQ(pack("build texts a.ovl").status, 0);
  std::string a = slurp("a.ovl");
  std::string stored = a.substr(12 * 78, 4 * 78);
  for (int c = 1; c <= 254; ++c)
    ASSERT_EQ(static_cast<unsigned char>(stored[c - 1]), c + charOffset) << c;
  EXPECT_EQ(a.substr(16 * 78 + 35, 43), std::string(43, static_cast<char>(' ' + charOffset)));
  ASSERT_EQ(pack("extract a.ovl again").status, 0);
  auto back = linesOf("again/0013-0022.txt");
  EXPECT_EQ(back[4], "  two  blanks   inside, three after");
  ASSERT_EQ(pack("build again b.ovl").status, 0);
  EXPECT_TRUE(slurp("b.ovl") == a);
}

TEST_F(QuoxPack, EveryFaultInTheTextsIsNamedAndNothingIsWritten) {
  using Spoil = void (*)(const fs::path& dir);
  struct Case {
    const char* name;
    Spoil spoil;
    std::string message;
  } cases[] = {
      {"line of 79 characters",
       [](const fs::path& d) {
         auto l = linesOf(d / "0121-0177.txt");
         l[2] = std::string(79, 'x');
         writeLines(d / "0121-0177.txt", l);
       },
       "0121-0177.txt:3: line is 79 characters long; at most 78 fit"},
      {"character without code page 437 form",
       [](const fs::path& d) {
         auto l = linesOf(d / "0121-0177.txt");
         l[4] = "abc\u20ac";
         writeLines(d / "0121-0177.txt", l);
       },
       "0121-0177.txt:5:4: character U+20AC '\u20ac' has no code page 437 form"},
      {"code 255",
       [](const fs::path& d) {
         auto l = linesOf(d / "0001-0012.txt");
         l[0] = "a\u00a0b";
         writeLines(d / "0001-0012.txt", l);
       },
       "0001-0012.txt:1:2: character U+00A0 (no-break space) is code 255, which the data file cannot store"},
      {"tab",
       [](const fs::path& d) {
         auto l = linesOf(d / "3743-4070.txt");
         l[327] = "x\ty";
         writeLines(d / "3743-4070.txt", l);
       },
       "3743-4070.txt:328:2: control character U+0009 (tab) cannot be stored"},
      {"CR LF line end",
       [](const fs::path& d) {
         auto l = linesOf(d / "0023-0032.txt");
         l[1] += "\r";
         writeLines(d / "0023-0032.txt", l);
       },
       "0023-0032.txt:2:78: control character U+000D (carriage return)"},
      {"broken UTF-8",
       [](const fs::path& d) {
         auto l = linesOf(d / "0023-0032.txt");
         l[0] = "ab\xc3";
         writeLines(d / "0023-0032.txt", l);
       },
       "0023-0032.txt:1:3: not valid UTF-8"},
      {"a line too few",
       [](const fs::path& d) {
         auto l = linesOf(d / "0121-0177.txt");
         l.pop_back();
         writeLines(d / "0121-0177.txt", l);
       },
       "0121-0177.txt: has 56 lines; records 121-177 need 57"},
      {"a line too many",
       [](const fs::path& d) {
         auto l = linesOf(d / "4071-4080.txt");
         l.push_back("");
         writeLines(d / "4071-4080.txt", l);
       },
       "4071-4080.txt: has 11 lines; records 4071-4080 need 10"},
      {"missing text",
       [](const fs::path& d) { fs::remove(d / "3483-3505.txt"); },
       "3483-3505.txt: missing: records 3483-3505 need this file of 23 lines"},
      {"misnamed text",
       [](const fs::path& d) { fs::rename(d / "0033-0120.txt", d / "33-120.txt"); },
       "33-120.txt: no run of records has this name"},
  };
  for (const auto& c : cases) {
    fs::remove_all("texts");
    copySample("texts");
    c.spoil("texts");
    Result fresh = pack("build texts out.ovl");
    EXPECT_EQ(fresh.status, 1) << c.name;
    EXPECT_NE(fresh.err.find(c.message), std::string::npos) << c.name << ":\n" << fresh.err;
    EXPECT_NE(fresh.err.find("out.ovl not written"), std::string::npos) << c.name;
    EXPECT_FALSE(fs::exists("out.ovl")) << c.name;

    spit("old.ovl", "old");
    Result over = pack("build texts old.ovl");
    EXPECT_EQ(over.status, 1) << c.name;
    EXPECT_EQ(slurp("old.ovl"), "old") << c.name;
    EXPECT_EQ(othersThan({"texts", "old.ovl"}), std::vector<std::string>{}) << c.name;
  }
}

TEST_F(QuoxPack, AFailedWriteLeavesNoTemporaryFile) {
  const std::string sample = "'" + kSample.string() + "'";
  Result r = pack("build " + sample + " no/such/dir/out.ovl");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no/such/dir/out.ovl"), std::string::npos) << r.err;
  fs::create_directory("adir");  // the final rename onto a directory fails
  r = pack("build " + sample + " adir");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("adir"), std::string::npos) << r.err;
  EXPECT_EQ(othersThan({"adir"}), std::vector<std::string>{});
  EXPECT_EQ(pack("build " + sample + " made.ovl").status, 0);
  EXPECT_EQ(othersThan({"adir", "made.ovl"}), std::vector<std::string>{});
  EXPECT_EQ(pack("build made.ovl x.ovl").status, 1);  // not a directory
  EXPECT_FALSE(fs::exists("x.ovl"));
}

TEST_F(QuoxPack, CheckNamesTheTextsThatWouldStopQuox) {
  ASSERT_EQ(pack("build '" + kSample.string() + "' good.ovl").status, 0);
  std::string good = slurp("good.ovl");
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> messages;
  } cases[] = {
      {"short file", good.substr(0, 4000 * 78 + 10),
       {"text 3743-4070 (10/1/4): record 4001 (line 259) is missing: the file holds 4000 whole records",
        "text 4071-4080 (10/1/1, 10/1/2, 10/1/3, 10/1/5): record 4071 (line 1) is missing",
        "2 of 63 texts would stop QUOX"}},
      {"byte 0", [&] {
         std::string b = good;
         b[129 * 78 + 4] = 0;
         return b;
       }(),
       {"text 121-177 (1/1/3): record 130 (line 10), column 5: byte 0 is below the offset 1",
        "1 of 63 texts would stop QUOX"}},
      {"empty file", "", {"text 1-12 (every choice without a text of its own): record 1 (line 1)"}},
  };
  for (const auto& c : cases) {
    spit("bad.ovl", c.bytes);
    Result r = pack("check bad.ovl");
    EXPECT_EQ(r.status, 1) << c.name;
    for (const auto& m : c.messages)
      EXPECT_NE(r.out.find(m), std::string::npos) << c.name << ": " << m << "\n" << r.out;
  }
  EXPECT_EQ(pack("check missing.ovl").status, 1);
}

TEST_F(QuoxPack, ExtractRefusesWhatNoTextCanHoldAndWritesNothing) {
  ASSERT_EQ(pack("build '" + kSample.string() + "' good.ovl").status, 0);
  std::string good = slurp("good.ovl");
  std::string nul = good;
  nul[200 * 78] = static_cast<char>(charOffset);  // code 0
  spit("nul.ovl", nul);
  Result r = pack("extract nul.ovl out");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("0178-0218.txt: record 201 holds code 0"), std::string::npos) << r.err;
  spit("short.ovl", good.substr(0, 78 * 100));
  r = pack("extract short.ovl out");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("record 101 (line 69) is missing"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists("out"));
}

TEST_F(QuoxPack, UsageAndHelp) {
  EXPECT_EQ(pack("").status, 2);
  EXPECT_EQ(pack("build onlyone").status, 2);
  EXPECT_EQ(pack("frobnicate a b").status, 2);
  Result help = pack("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* word : {"build DIR OUT", "extract OVL DIR", "check OVL", "tab", "U+00A0"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  Result ranges = pack("ranges");
  EXPECT_EQ(ranges.status, 0);
  EXPECT_NE(ranges.out.find("0121-0177.txt   57 lines  1/1/3"), std::string::npos) << ranges.out;
}

}  // namespace
}  // namespace quox::test
