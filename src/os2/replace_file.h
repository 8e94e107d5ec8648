// Replacing a whole file so that it is either the old one or the new one.
#pragma once
#include <string>
#include <string_view>

// Writes `bytes` into a fresh file beside os2Path (a name no other writer
// holds) and renames it over os2Path once every byte is on disk. False when
// anything failed: the old file is then untouched, the fresh one gone, and
// *why (when given) says what went wrong ("No space left on device").
bool ReplaceFileWhole(std::string_view os2Path, std::string_view bytes, std::string* why);
