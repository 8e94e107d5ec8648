// The header walk. Every length in a header is outside input: the record keeps
// at most kHeaderKeep body bytes and every view into it is cut to what it
// really holds, so a lying length field can shorten a name but never reach
// past the buffer.
#include "ace/reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ace/crc.h"
#include "payload/package_access.h"
#include "payload/payload.h"

AceHeader CurrentHeader;
ArchiveFacts Archive;
HeaderEnd LastHeaderEnd = HeaderEnd::None;

namespace {
constexpr char kSignature[] = "**ACE**";
constexpr size_t kSignatureLength = 7;
constexpr size_t kSearchWindow = 1024;
constexpr int64_t kSearchLimit = 65536;

int64_t position = 0;         // absolute offset in the PayloadStream
int64_t streamPosition = -1;  // where the FILE stands, -1 unknown
bool readFailed = false;

int64_t ArchiveEnd() { return int64_t(ArchiveStart) + std::max<int32_t>(ArchiveLength, 0); }

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

void ArchiveRewind() {
  position = ArchiveStart;
  streamPosition = -1;  // others (the marker search) move the stream between our reads
}

void ArchiveSeek(int64_t offset, SeekOrigin origin) {
  position = (origin == kFromStart ? int64_t(ArchiveStart) : position) + offset;
}

int64_t ArchiveTell() { return position - ArchiveStart; }

size_t ArchiveRead(void* buffer, size_t count) {
  int64_t end = ArchiveEnd();
  if (!PayloadStream || position < ArchiveStart || position >= end || count == 0) return 0;
  size_t want = size_t(std::min<int64_t>(int64_t(count), end - position));
  if (streamPosition != position) {
    if (fseeko(PayloadStream, position, SEEK_SET) != 0) {
      readFailed = true;
      streamPosition = -1;
      return 0;
    }
  }
  size_t got = std::fread(buffer, 1, want, PayloadStream);
  if (got < want && std::ferror(PayloadStream)) readFailed = true;
  position += int64_t(got);
  streamPosition = got == want ? position : -1;
  return got;
}

bool ArchiveReadFailed() { return readFailed; }

bool ReadHeader(bool strict) {
  AceHeader& h = CurrentHeader;
  ArchiveSeek(h.remainingPacked, kFromCurrent);
  h.remainingPacked = 0;

  uint8_t head[4];
  size_t got = ArchiveRead(head, 4);
  if (got < 4) {
    // Clean only when the last data area ended exactly where the archive does.
    LastHeaderEnd = got == 0 && position == ArchiveEnd() ? HeaderEnd::CleanEnd : HeaderEnd::Truncated;
    return false;
  }
  uint16_t crc = Get16(head), size = Get16(head + 2);
  static uint8_t body[kHeaderKeep];
  size_t keep = std::min<size_t>(size, kHeaderKeep);
  if (ArchiveRead(body, keep) < keep) {
    LastHeaderEnd = HeaderEnd::Truncated;
    return false;
  }
  uint32_t reg = Crc32Update(kCrcStart, body, keep);
  static uint8_t scratch[kHeaderScratch];
  for (size_t rest = size - keep; rest > 0;) {
    size_t piece = std::min(rest, kHeaderScratch);
    if (ArchiveRead(scratch, piece) < piece) {
      LastHeaderEnd = HeaderEnd::Truncated;
      return false;
    }
    reg = Crc32Update(reg, scratch, piece);
    rest -= piece;
  }

  // Too short for the fields it announces: broken in either mode.
  if (size < 3) {
    LastHeaderEnd = HeaderEnd::Broken;
    return false;
  }
  uint8_t type = body[0];
  uint16_t flags = Get16(body + 1);
  if (((flags & kFlagAddSize) && size < 7) || (type == 0 && size < kMainFixed) ||
      (type == 1 && size < kFileFixed)) {
    LastHeaderEnd = HeaderEnd::Broken;
    return false;
  }
  h.headerCrc = crc;
  h.headerSize = size;
  h.type = type;
  h.flags = flags;
  h.remainingPacked = (flags & kFlagAddSize) ? Get32(body + 3) : 0;
  bool crcOk = uint16_t(reg) == crc;
  if (!crcOk && strict) {
    LastHeaderEnd = HeaderEnd::BadCrc;
    return false;
  }
  if (type == 0 || type == 1) {
    std::memcpy(h.body, body, keep);
    h.kept = keep;
  }
  if (type == 0) {
    AceMainHeader& m = h.main;
    m.versionExtract = body[10];
    m.versionCreator = body[11];
    m.host = body[12];
    m.volume = body[13];
    m.time = Get32(body + 14);
    m.authLength = body[26];
  } else if (type == 1) {
    AceFileHeader& f = h.file;
    f.packedSize = Get32(body + 3);
    f.unpackedSize = Get32(body + 7);
    f.time = Get32(body + 11);
    f.attributes = Get32(body + 15);
    f.crc = Get32(body + 19);
    f.method = body[23];
    f.quality = body[24];
    f.parameters = Get16(body + 25);
    f.nameLength = Get16(body + 29);
  }
  LastHeaderEnd = crcOk ? HeaderEnd::None : HeaderEnd::BadCrc;
  return crcOk;
}

bool FindMainHeader() {
  ArchiveRewind();
  uint8_t window[kSearchWindow] = {};
  size_t kept = 0;
  int64_t total = 0;
  for (;;) {
    size_t got = ArchiveRead(window + kept, kSearchWindow - kept);
    int64_t before = total;
    total += int64_t(got);
    size_t filled = kept + got;
    for (size_t i = 0; i + kSignatureLength <= filled && i <= kSearchWindow - kSignatureLength; ++i) {
      if (std::memcmp(window + i, kSignature, kSignatureLength) != 0) continue;
      int64_t at = before + int64_t(i) - int64_t(kept) - int64_t(kSignatureLength);
      // A header cannot begin before the archive does.
      if (at < 0) continue;
      ArchiveSeek(at, kFromStart);
      CurrentHeader.remainingPacked = 0;
      // Only a main header counts: a file entry that happens to carry the
      // signature bytes at the same place would give nonsense facts.
      if (ReadHeader(false) && CurrentHeader.type == 0) {
        const AceHeader& h = CurrentHeader;
        Archive.solid = h.flags & kFlagSolid;
        Archive.multiVolume = h.flags & kFlagMultiVolume;
        Archive.volume = h.main.volume;
        Archive.creationTime = h.main.time;
        Archive.mainHeaderOffset = at;
        return true;
      }
    }
    ArchiveSeek(total, kFromStart);
    std::memmove(window, window + kSearchWindow / 2, kSearchWindow / 2);
    kept = kSearchWindow / 2;
    if (total >= kSearchLimit || got == 0) break;
  }
  CurrentHeader.remainingPacked = 0;
  return false;
}

size_t HeaderCommentOffset() {
  const AceHeader& h = CurrentHeader;
  if (!(h.flags & kFlagComment)) return 0;
  size_t sizeAt;
  if (h.type == 0)
    sizeAt = kMainFixed + h.main.authLength;
  else if (h.type == 1)
    sizeAt = kFileFixed + h.file.nameLength;
  else
    return 0;
  return sizeAt + 2;
}

ByteView HeaderComment() {
  const AceHeader& h = CurrentHeader;
  size_t start = HeaderCommentOffset();
  if (start == 0 || start > h.kept) return {};
  size_t size = Get16(h.body + start - 2);
  return {h.body + start, std::min(size, h.kept - start)};
}

ByteView HeaderName() {
  const AceHeader& h = CurrentHeader;
  if (h.type != 1 || h.kept < kFileFixed) return {};
  size_t size = std::min<size_t>(h.file.nameLength, h.kept - kFileFixed);
  const uint8_t* name = h.body + kFileFixed;
  const void* nul = std::memchr(name, 0, size);
  if (nul) size = size_t(static_cast<const uint8_t*>(nul) - name);
  return {name, size};
}

void ResetReader() {
  CurrentHeader = AceHeader{};
  Archive = ArchiveFacts{};
  LastHeaderEnd = HeaderEnd::None;
  position = ArchiveStart;
  streamPosition = -1;
  readFailed = false;
}
