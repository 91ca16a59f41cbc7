#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"

namespace quox::platform {

namespace {

void writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      throwFileError(err);
    }
    if (n == 0) throwFileError(ENOSPC);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void writeWholeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) throwFileError(errno);
  try {
    writeAll(fd, bytes.data(), bytes.size());
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) throwFileError(errno);
}

std::vector<std::uint8_t> readWholeFile(const std::string& name) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throwFileError(errno);
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      throwFileError(err);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return bytes;
}

void deleteFile(const std::string& name, bool mustExist) {
  if (::unlink(name.c_str()) != 0) {
    if (errno == ENOENT && !mustExist) return;
    throwFileError(errno);
  }
}

bool fileExists(const std::string& name) {
  struct stat st;
  return ::lstat(name.c_str(), &st) == 0;
}

OutputFile::OutputFile(const std::string& name) {
  fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) throwFileError(errno);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputFile::write(const std::string& bytes) {
  writeAll(fd_, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void OutputFile::close() {
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throwFileError(errno);
}

}  // namespace quox::platform
