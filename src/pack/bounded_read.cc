// The size is checked twice: before reading (a regular file says how long
// it is) and while reading (a file can grow, and a device can claim size 0),
// never trusting either alone.
#include "pack/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool ReadBoundedFile(const std::string& path, uint64_t limit, const char* what,
                     std::string& bytes, std::string& error) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot read the " + what + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = path + ": the " + what + " is not a regular file (a device or pipe has no end to read)";
    return false;
  }
  const auto tooLarge = [&] {
    ::close(fd);
    bytes.clear();
    bytes.shrink_to_fit();
    error = path + ": the " + what + " is larger than " + std::to_string(limit) + " bytes";
    return false;
  };
  if (static_cast<uint64_t>(st.st_size) > limit) return tooLarge();
  bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = path + ": cannot read the " + what + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    if (bytes.size() + static_cast<uint64_t>(got) > limit) return tooLarge();
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return true;
}
