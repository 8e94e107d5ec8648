// Reading a whole settings file of the host with a size limit.
#pragma once
#include <cstddef>
#include <string>

// Reads the file at hostPath into `bytes`. False with a message in `error`
// (without the path) for a folder ("is a folder, not a file"), a file that
// cannot be read, or one that holds more than `limit` bytes (an endless
// source such as /dev/zero included): such input is refused, never read
// until memory runs out.
bool ReadBoundedFile(const std::string& hostPath, size_t limit, std::string& bytes,
                     std::string& error);

// Text of outside input as shown in a message: at most 80 characters,
// followed by "..." when there was more.
std::string ShownText(const std::string& text);
