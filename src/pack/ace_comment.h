// Compressed comments: a 15-bit size, the main code table, then literals and
// copies of 2..28 bytes from where the same two preceding bytes were last seen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Appends the packed form of text (at most 32767 bytes) to out.
void PackAceComment(const std::string& text, std::vector<uint8_t>& out);
