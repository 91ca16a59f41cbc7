// File services in the current directory. Failures throw the run-time error
// that fits the system's errno (see errors.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quox::platform {

// Create or replace `name` and write all of `bytes`, never following a
// symbolic link planted in its place.
void writeWholeFile(const std::string& name, const std::vector<std::uint8_t>& bytes);

// Read all of `name`.
std::vector<std::uint8_t> readWholeFile(const std::string& name);

// Delete `name`; a missing file is not an error when `mustExist` is false.
void deleteFile(const std::string& name, bool mustExist = true);

bool fileExists(const std::string& name);

// A file opened for sequential writing (the export file). Writes go out in
// full or throw; close() reports a late failure (disk full at flush).
class OutputFile {
 public:
  // Opens, creating or truncating. Throws the run-time error on failure.
  explicit OutputFile(const std::string& name);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  void write(const std::string& bytes);
  void close();

 private:
  int fd_;
};

}  // namespace quox::platform
