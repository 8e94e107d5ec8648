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

BoundedRead ReadBoundedFile(const std::string& hostPath, size_t limit, std::string& bytes,
                            std::string& reason) {
  bytes.clear();
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return BoundedRead::kUnreadable;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return BoundedRead::kFolder;
  }
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::strerror(errno);
      ::close(fd);
      return BoundedRead::kUnreadable;
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > limit) {
      ::close(fd);
      bytes.clear();
      return BoundedRead::kTooLarge;
    }
    bytes.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return BoundedRead::kRead;
}

std::string BoundedReadMessage(BoundedRead result, const std::string& reason, size_t limit) {
  switch (result) {
    case BoundedRead::kRead: return "";
    case BoundedRead::kUnreadable: return "cannot be read: " + reason;
    case BoundedRead::kFolder: return "is a folder, not a file";
    case BoundedRead::kTooLarge: return "is larger than " + std::to_string(limit) + " bytes";
  }
  return "";
}

std::string ShownText(const std::string& text) {
  constexpr size_t kShown = 80;
  if (text.size() <= kShown) return text;
  return text.substr(0, kShown) + "...";
}
