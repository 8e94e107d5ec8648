// The header walk. Every length in a header is outside input: the record keeps
// at most kHeaderKeep body bytes and every view into it is cut to what it
// really holds, so a lying length field can shorten a name but never reach
// past the buffer.
#include "ace/reader.h"

#include <algorithm>
#include <cstring>

#include "ace/crc.h"

namespace {
// The search reads 1024-byte windows and carries the upper half into the next round, so a
// signature that straddles two reads is still seen; it gives up once 65536 bytes have been read.
constexpr size_t kSearchWindow = 1024;
constexpr int64_t kSearchLimit = 65536;

// Multi-byte header fields are little-endian.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

// streamPosition_ starts unknown, so the first Read always seeks the stream.
ArchiveReader::ArchiveReader(ArchiveSource source) : source_(source), position_(source.start) {}

// A negative length counts as 0, so such a range reads nothing.
int64_t ArchiveReader::End() const { return source_.start + std::max<int64_t>(source_.length, 0); }

void ArchiveReader::Rewind() {
  position_ = source_.start;
  streamPosition_ = -1;  // others (the marker search) move the stream between our reads
}

// Only the logical position moves; the stream is touched at the next Read, which returns 0 for
// positions outside the range.
void ArchiveReader::Seek(int64_t offset, SeekOrigin origin) {
  position_ = (origin == kFromStart ? source_.start : position_) + offset;
}

// The count is clipped to the range's end: with start 100, length 50, position 140 and count 20,
// only 10 bytes are asked for. The stream is sought only when it is not known to stand at
// position_.
size_t ArchiveReader::Read(void* buffer, size_t count) {
  const int64_t end = End();
  std::FILE* stream = source_.stream;
  if (!stream || position_ < source_.start || position_ >= end || count == 0) return 0;
  size_t want = size_t(std::min<int64_t>(int64_t(count), end - position_));
  if (streamPosition_ != position_) {
    if (fseeko(stream, position_, SEEK_SET) != 0) {
      readFailed_ = true;
      streamPosition_ = -1;
      return 0;
    }
  }
  size_t got = std::fread(buffer, 1, want, stream);
  if (got < want && std::ferror(stream)) readFailed_ = true;
  position_ += int64_t(got);
  // After a short read the FILE position is no longer trusted, which forces a seek next time.
  streamPosition_ = got == want ? position_ : -1;
  return got;
}

// The previous header's packed data area is skipped first. The CRC covers the whole body,
// including bytes beyond kHeaderKeep: a 3000-byte body keeps 2039 bytes and reads the other 961 in
// one scratch piece.
bool ArchiveReader::ReadHeader(bool strict) {
  AceHeader& h = header_;
  Seek(h.remainingPacked, kFromCurrent);
  h.remainingPacked = 0;

  uint8_t head[4];
  size_t got = Read(head, 4);
  if (got < 4) {
    // Clean only when the last data area ended exactly where the archive does.
    lastEnd_ = got == 0 && position_ == End() ? HeaderEnd::CleanEnd : HeaderEnd::Truncated;
    return false;
  }
  uint16_t crc = Get16(head), size = Get16(head + 2);
  uint8_t* body = body_;
  size_t keep = std::min<size_t>(size, kHeaderKeep);
  if (Read(body, keep) < keep) {
    lastEnd_ = HeaderEnd::Truncated;
    return false;
  }
  uint32_t reg = Crc32Update(kCrcStart, body, keep);
  for (size_t rest = size - keep; rest > 0;) {
    size_t piece = std::min(rest, kHeaderScratch);
    if (Read(scratch_, piece) < piece) {
      lastEnd_ = HeaderEnd::Truncated;
      return false;
    }
    reg = Crc32Update(reg, scratch_, piece);
    rest -= piece;
  }

  // Too short for the fields it announces: broken in either mode.
  if (size < 3) {
    lastEnd_ = HeaderEnd::Broken;
    return false;
  }
  uint8_t type = body[0];
  uint16_t flags = Get16(body + 1);
  // The AddSize word needs body bytes 3-6. Since kHeaderKeep exceeds both fixed sizes, a header
  // passing these checks has every fixed field inside the kept bytes.
  if (((flags & kFlagAddSize) && size < 7) || (type == kHeaderMain && size < kMainFixed) ||
      (type == kHeaderFile && size < kFileFixed)) {
    lastEnd_ = HeaderEnd::Broken;
    return false;
  }
  h.headerCrc = crc;
  h.headerSize = size;
  h.type = type;
  h.flags = flags;
  // This is set before the CRC test, so the next ReadHeader skips the data area even after a
  // BadCrc refusal.
  h.remainingPacked = (flags & kFlagAddSize) ? Get32(body + 3) : 0;
  bool crcOk = uint16_t(reg) == crc;
  if (!crcOk && strict) {
    lastEnd_ = HeaderEnd::BadCrc;
    return false;
  }
  if (type == kHeaderMain || type == kHeaderFile) {
    std::memcpy(h.body, body, keep);
    h.kept = keep;
  }
  if (type == kHeaderMain) {
    AceMainHeader& m = h.main;
    m.versionExtract = body[10];
    m.versionCreator = body[11];
    m.host = body[12];
    m.volume = body[13];
    m.time = Get32(body + 14);
    m.authLength = body[26];
  } else if (type == kHeaderFile) {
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
  // In lenient mode a bad CRC still fills the record but returns false.
  lastEnd_ = crcOk ? HeaderEnd::None : HeaderEnd::BadCrc;
  return crcOk;
}

bool ArchiveReader::FindMainHeader() {
  Rewind();
  uint8_t window[kSearchWindow] = {};
  size_t kept = 0;
  int64_t total = 0;
  for (;;) {
    size_t got = Read(window + kept, kSearchWindow - kept);
    int64_t before = total;
    total += int64_t(got);
    size_t filled = kept + got;
    for (size_t i = 0; i + kAceSignatureLength <= filled && i <= kSearchWindow - kAceSignatureLength;
         ++i) {
      if (std::memcmp(window + i, kAceSignature, kAceSignatureLength) != 0) continue;
      // window[i] lies before - kept + i bytes into the archive, and the header begins 7 bytes
      // before its signature. With before 1536, kept 512 and i 20, the signature is at 1044 and
      // the header at 1037.
      int64_t at = before + int64_t(i) - int64_t(kept) - int64_t(kAceSignatureLength);
      // A header cannot begin before the archive does.
      if (at < 0) continue;
      Seek(at, kFromStart);
      // Cleared so ReadHeader does not skip packed data from the candidate offset.
      header_.remainingPacked = 0;
      // Only a main header counts: a file entry that happens to carry the
      // signature bytes at the same place would give nonsense facts.
      if (ReadHeader(false) && header_.type == kHeaderMain) {
        const AceHeader& h = header_;
        facts_.solid = h.flags & kFlagSolid;
        facts_.multiVolume = h.flags & kFlagMultiVolume;
        facts_.volume = h.main.volume;
        facts_.creationTime = h.main.time;
        facts_.mainHeaderOffset = at;
        return true;
      }
    }
    // Failed candidates moved the position; this puts it back where the last read ended.
    Seek(total, kFromStart);
    std::memmove(window, window + kSearchWindow / 2, kSearchWindow / 2);
    kept = kSearchWindow / 2;
    if (total >= kSearchLimit || got == 0) break;
  }
  // Cleared so no later ReadHeader skips stale packed data after a failed search.
  header_.remainingPacked = 0;
  return false;
}

size_t ArchiveReader::CommentOffset() const {
  const AceHeader& h = header_;
  if (!(h.flags & kFlagComment)) return 0;
  size_t sizeAt;
  if (h.type == kHeaderMain)
    sizeAt = kMainFixed + h.main.authLength;
  else if (h.type == kHeaderFile)
    sizeAt = kFileFixed + h.file.nameLength;
  else
    return 0;
  // A 2-byte comment size follows the authenticity block or the name: a file entry with nameLength
  // 12 has its size at 43 and its comment at 45.
  return sizeAt + 2;
}

ByteView ArchiveReader::Comment() const {
  const AceHeader& h = header_;
  size_t start = CommentOffset();
  // start <= kept also guarantees the 2-byte size field lies within the kept bytes.
  if (start == 0 || start > h.kept) return {};
  size_t size = Get16(h.body + start - 2);
  return {h.body + start, std::min(size, h.kept - start)};
}

ByteView ArchiveReader::Name() const {
  const AceHeader& h = header_;
  if (h.type != kHeaderFile || h.kept < kFileFixed) return {};
  // The name is cut to the kept bytes and then at its first NUL.
  size_t size = std::min<size_t>(h.file.nameLength, h.kept - kFileFixed);
  const uint8_t* name = h.body + kFileFixed;
  const void* nul = std::memchr(name, 0, size);
  if (nul) size = size_t(static_cast<const uint8_t*>(nul) - name);
  return {name, size};
}
