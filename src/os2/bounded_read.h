// Reading a whole settings file of the host with a size limit.
#pragma once
#include <cstddef>
#include <string>

enum class BoundedRead { kRead, kUnreadable, kFolder, kTooLarge };

// Reads the file at hostPath into `bytes`. A folder, a file that cannot be
// read (`reason` then holds the system's word for why) and one that holds
// more than `limit` bytes (an endless source such as /dev/zero included)
// are refused, never read until memory runs out.
BoundedRead ReadBoundedFile(const std::string& hostPath, size_t limit, std::string& bytes,
                            std::string& reason);

// The refusal as a message without the path: "cannot be read: ...",
// "is a folder, not a file", "is larger than N bytes".
std::string BoundedReadMessage(BoundedRead result, const std::string& reason, size_t limit);

// Text of outside input as shown in a message: at most 80 characters,
// followed by "..." when there was more.
std::string ShownText(const std::string& text);
