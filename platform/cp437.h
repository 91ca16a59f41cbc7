// Code page 437: the screen's and the data file's character set.
#pragma once

#include <optional>
#include <string>

namespace quox::platform {

// The Unicode character shown for a code page 437 code (0 shows as a blank).
char32_t cp437ToUnicode(unsigned char code);

// The code page 437 code of a Unicode character, if it has one. Code 0 is
// never the answer: U+0020 maps to 32.
std::optional<unsigned char> unicodeToCp437(char32_t ch);

// UTF-8 text to code page 437 bytes; nullopt when a character has no form
// or the UTF-8 is broken. Control characters below 32 map to themselves.
std::optional<std::string> utf8ToCp437(const std::string& utf8);

// Code page 437 bytes to UTF-8, glyph by glyph.
std::string cp437ToUtf8(const std::string& bytes);

// A file name typed in code page 437 as the file system wants it: in the
// locale's character set (LC_CTYPE). ASCII stays as it is. Throws the
// run-time error of a bad file name when a character has no form there.
std::string localFileName(const std::string& cp437Name);

// UTF-8 encoding of one character.
std::string utf8Encode(char32_t ch);

}  // namespace quox::platform
