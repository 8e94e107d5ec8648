// Reading a whole settings file of the host with a size limit.
//
// The machine description, the PCI device list and the operator script are
// named by the user and read whole. Whatever is named there (a folder, a
// device that never ends, a file of gigabytes) must end in a message, not
// in an allocation failure, so the reader stops one byte past the limit.
#include "os2/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool ReadBoundedFile(const std::string& hostPath, size_t limit, std::string& bytes,
                     std::string& error) {
  bytes.clear();
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot read the file: ") + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    error = "is a folder, not a file";
    return false;
  }
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::string("cannot read the file: ") + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > limit) {
      ::close(fd);
      error = "is larger than " + std::to_string(limit) + " bytes";
      return false;
    }
    bytes.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

std::string ShownText(const std::string& text) {
  constexpr size_t kShown = 80;
  if (text.size() <= kShown) return text;
  return text.substr(0, kShown) + "...";
}
