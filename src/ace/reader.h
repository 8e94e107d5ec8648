// Reading an ACE archive that lives in a byte range of a stream: positioning,
// the main-header search and the header walk. One reader per extraction or
// listing; it knows nothing of the installer around it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "ace/format.h"

constexpr size_t kHeaderKeep = 2039;     // bytes of a header body kept in the record
constexpr size_t kHeaderScratch = 1024;  // pieces in which the rest is read for its CRC

// Where the archive lies: a byte range of an open stream.
struct ArchiveSource {
  std::FILE* stream = nullptr;
  int64_t start = 0;
  int64_t length = 0;  // negative counts as 0
};

struct AceMainHeader {
  uint8_t versionExtract = 0, versionCreator = 0, host = 0, volume = 0;
  uint32_t time = 0;
  uint8_t authLength = 0;
};

struct AceFileHeader {
  uint32_t packedSize = 0, unpackedSize = 0, time = 0, attributes = 0, crc = 0;
  uint8_t method = 0, quality = 0;
  uint16_t parameters = 0, nameLength = 0;
};

// The one header record: overwritten by every header read, main or file.
struct AceHeader {
  uint16_t headerCrc = 0, headerSize = 0;
  uint8_t type = 0;
  uint16_t flags = 0;
  uint32_t remainingPacked = 0;  // counted down by the packed-data reads
  AceMainHeader main;
  AceFileHeader file;
  uint8_t body[kHeaderKeep] = {};  // the body as stored, cut after kHeaderKeep
  size_t kept = 0;                 // valid bytes of body
};

// Facts of the accepted main header, kept for the whole extraction.
struct ArchiveFacts {
  bool solid = false, multiVolume = false;
  uint8_t volume = 0;
  uint32_t creationTime = 0;
  int64_t mainHeaderOffset = -1;  // from the archive's start
};

// Why the last ReadHeader failed: the walk ends silently on any of them, but a
// checking tool must tell a clean end from damage.
enum class HeaderEnd { None, CleanEnd, Truncated, BadCrc, Broken };

// Views into the kept variable part, cut to what the record holds.
struct ByteView {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

enum SeekOrigin { kFromStart, kFromCurrent };

class ArchiveReader {
 public:
  explicit ArchiveReader(ArchiveSource source);

  void Rewind();
  void Seek(int64_t offset, SeekOrigin origin);
  size_t Read(void* buffer, size_t count);
  bool ReadFailed() const { return readFailed_; }  // the stream reported an error
  int64_t Tell() const { return position_ - source_.start; }  // from the archive's start

  bool FindMainHeader();
  bool ReadHeader(bool strict);

  AceHeader& header() { return header_; }
  const AceHeader& header() const { return header_; }
  const ArchiveFacts& facts() const { return facts_; }
  HeaderEnd lastEnd() const { return lastEnd_; }

  ByteView Name() const;            // file entry: the name, ending early at a NUL
  ByteView Comment() const;         // packed comment of the main or file header
  size_t CommentOffset() const;     // body offset where the packed comment starts (0: none)

 private:
  int64_t End() const;

  ArchiveSource source_;
  int64_t position_ = 0;         // absolute offset in the stream
  int64_t streamPosition_ = -1;  // where the FILE stands, -1 unknown
  bool readFailed_ = false;
  AceHeader header_;
  ArchiveFacts facts_;
  HeaderEnd lastEnd_ = HeaderEnd::None;
  uint8_t body_[kHeaderKeep] = {};
  uint8_t scratch_[kHeaderScratch] = {};
};
