// The payload behind the program image: finding its markers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The program's own executable, opened read-only at start-up, never closed.
extern std::FILE* PayloadStream;

// Encoded marker prefixes: each byte as two letters 'A'+high nibble,
// 'A'+low nibble, so the plain markers never occur in the program image.
extern const char kEncodedHeaderPrefix[];
extern const char kEncodedPackagePrefix[];

// New NUL-terminated text owned by the caller (delete[]).
char* DecodeMarkerPrefix(const char* encoded);

constexpr size_t kMaxMarkerLength = 256;

// Offset of the first occurrence of marker (at most 256 characters) in the
// PayloadStream, or -1. An occurrence counts only with at least one byte of
// the file behind it. Leaves the stream position undefined.
int32_t FindMarker(const char* marker);

// The same search over any stream (the packager checks its output with it).
int32_t FindMarkerInStream(std::FILE* stream, const char* marker, size_t length);
