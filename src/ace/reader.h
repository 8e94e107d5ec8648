// Reading an ACE archive that lives in a byte range of the PayloadStream:
// positioning, the main-header search and the header walk.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kHeaderKeep = 2039;     // bytes of a header body kept in the record
constexpr size_t kHeaderScratch = 1024;  // pieces in which the rest is read for its CRC
constexpr size_t kMainFixed = 27;        // fixed body bytes of a main header
constexpr size_t kFileFixed = 31;        // ... of a file entry

constexpr uint16_t kFlagAddSize = 0x0001;
constexpr uint16_t kFlagComment = 0x0002;
constexpr uint16_t kFlagMultiVolume = 0x0800;
constexpr uint16_t kFlagAuthenticity = 0x1000;
constexpr uint16_t kFlagContinued = 0x2000;
constexpr uint16_t kFlagEncrypted = 0x4000;
constexpr uint16_t kFlagSolid = 0x8000;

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
extern AceHeader CurrentHeader;

// Facts of the accepted main header, kept for the whole extraction.
struct ArchiveFacts {
  bool solid = false, multiVolume = false;
  uint8_t volume = 0;
  uint32_t creationTime = 0;
  int64_t mainHeaderOffset = -1;  // from ArchiveStart
};
extern ArchiveFacts Archive;

// Why the last ReadHeader failed: the walk ends silently on any of them, but a
// checking tool must tell a clean end from damage.
enum class HeaderEnd { None, CleanEnd, Truncated, BadCrc, Broken };
extern HeaderEnd LastHeaderEnd;

enum SeekOrigin { kFromStart, kFromCurrent };
void ArchiveRewind();
void ArchiveSeek(int64_t offset, SeekOrigin origin);
size_t ArchiveRead(void* buffer, size_t count);
bool ArchiveReadFailed();  // the stream reported an error (not just the end)
int64_t ArchiveTell();     // position from ArchiveStart

bool FindMainHeader();
bool ReadHeader(bool strict);

// Views into the kept variable part, cut to what the record holds.
struct ByteView {
  const uint8_t* data = nullptr;
  size_t size = 0;
};
ByteView HeaderName();        // file entry: the name, ending early at a NUL
ByteView HeaderComment();     // packed comment of the main or file header
size_t HeaderCommentOffset(); // body offset where the packed comment starts (0: none)

void ResetReader();
