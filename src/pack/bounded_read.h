// Reading a whole input file (stub, ready archive, file to sign) into memory
// with a ceiling, so a device or a file without end (/dev/zero, a pipe that
// never closes) is refused with a message instead of exhausting memory.
#pragma once
#include <cstdint>
#include <string>

// 2 GiB: the installer keeps file offsets in 32 signed bits, so nothing the
// packager reads whole can usefully be larger.
constexpr uint64_t kMaxPackInput = 0x7FFFFFFF;

// False with "PATH: why" for a missing or unreadable file, anything that is
// not a regular file, or more than `limit` bytes (`what` names the role:
// "stub", "archive", ...).
bool ReadBoundedFile(const std::string& path, uint64_t limit, const char* what,
                     std::string& bytes, std::string& error);
