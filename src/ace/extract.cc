// The extraction driver: walks the file entries, hands each to the placement
// hook and writes what the decompressor produces. In a solid archive an entry
// that is not written is still decoded, since every later entry builds on the
// window it leaves behind; that also lets a single named file be taken from
// anywhere in a solid package.
#include "ace/extract.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "ace/crc.h"
#include "ace/user_break.h"

namespace {
// Written output is gathered and handed to the system 32 chunks at a time,
// one call where there were 32. A write that fails is traced back to the
// first chunk it could not take whole, and the entry ends as it would have
// had that chunk's own write failed: the same message, and the CRC as it
// stood after that chunk. (Only when another failure, a read error or a user
// break, falls within the same gathered piece are the messages ordered
// differently.)
constexpr size_t kGatheredChunks = 32;

// The stored name with "USERDIR" replaced, cut where the installer's text
// expansion cuts.
constexpr size_t kMaxExpandedPath = 4095;
std::string ReplaceUserDir(const std::string& stored, const std::string& userPath) {
  static constexpr char kUserDir[] = "USERDIR";
  std::string out;
  for (size_t i = 0; i < stored.size() && out.size() < kMaxExpandedPath;) {
    if (stored.compare(i, sizeof kUserDir - 1, kUserDir) == 0) {
      out += userPath;
      i += sizeof kUserDir - 1;
    } else {
      out.push_back(stored[i++]);
    }
  }
  if (out.size() > kMaxExpandedPath) out.resize(kMaxExpandedPath);
  return out;
}

// A line break or other control byte in a name could forge records of the
// installation log, which is line based: such an entry counts as damaged.
bool HoldsControlCharacter(const ByteView& name) {
  for (size_t i = 0; i < name.size; ++i)
    if (name.data[i] < 0x20) return true;
  return false;
}
}  // namespace

struct Extractor::Buffers {
  uint8_t chunk[kChunkSize];
  uint8_t gathered[kGatheredChunks * kChunkSize];
  struct ChunkMark {
    size_t end;    // gathered bytes up to the end of the chunk
    uint32_t crc;  // the running CRC after it
  };
  ChunkMark marks[kGatheredChunks];
};

std::string FailureText(const ExtractionFailure& f) {
  char text[1024];
  switch (f.kind) {
    case FailureKind::InvalidArchive:
      std::snprintf(text, sizeof text, "\nInvalid archive file: %s\n", f.subject.c_str());
      return text;
    case FailureKind::Encrypted:
      return "\nFound passworded file. Decryption not supported.\n";
    case FailureKind::DictionaryTooLarge:
      return "\nNot enough memory or dictionary of archive too large.\n";
    case FailureKind::UnknownMethod:
      return "\nFile compressed with unknown method. Decompression not possible.\n";
    case FailureKind::ReadError:
      return "\nRead error\n";
    case FailureKind::WriteError:
      return "\nWrite error\n";
    case FailureKind::CrcMismatch:
    case FailureKind::DamagedName:
      return "CRC check error!";
    case FailureKind::UserBreak:
      return "\nUser break\n";
    case FailureKind::PathTooLong:
      std::snprintf(text, sizeof text, "\nOutput path longer than %zu characters: %.300s...\n",
                    kMaxOutputPath, f.subject.c_str());
      return text;
    case FailureKind::NoNextVolume:
      std::snprintf(text, sizeof text, "\nCould not open the next volume of %s.\n", f.subject.c_str());
      return text;
  }
  return "";
}

Extractor::Extractor(ArchiveSource source, ExtractionHooks hooks, std::string userPath)
    : reader_(std::make_unique<ArchiveReader>(source)), hooks_(std::move(hooks)), userPath_(std::move(userPath)) {}

Extractor::~Extractor() = default;

void Extractor::Report(FailureKind kind, std::string subject) {
  result_.failureReported = true;
  if (hooks_.report) hooks_.report({kind, std::move(subject)});
}

void Extractor::Diagnose(Diagnostic kind, const char* text) {
  if (hooks_.diagnostic) hooks_.diagnostic(kind, text);
}

// Polls the user break; true when the status stops the extraction.
bool Extractor::Stopped() {
  if (TakeUserBreak() && result_.status != ExtractionStatus::UserBreak) {
    result_.status = ExtractionStatus::UserBreak;
    Report(FailureKind::UserBreak);
  }
  return result_.status != ExtractionStatus::Ok;
}

// Comments are decoded into the room the header record leaves behind them.
void Extractor::DecodeHeaderComment(Diagnostic kind) {
  ByteView packed = reader_->Comment();
  if (!packed.data) return;
  size_t room = kHeaderKeep - reader_->CommentOffset();
  char text[kHeaderKeep];
  DecodeComment(packed.data, packed.size, room, text);
  Diagnose(kind, text);
}

// Writes the gathered chunks; false with the CRC after the first chunk not
// written whole.
bool Extractor::WriteGathered(int fd, size_t chunks, uint32_t* crcAtFailure) {
  const auto& marks = buffers_->marks;
  const size_t size = marks[chunks - 1].end;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, buffers_->gathered + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  if (done == size) return true;
  size_t k = 0;
  while (marks[k].end <= done) ++k;
  *crcAtFailure = marks[k].crc;
  return false;
}

// fd < 0 decodes without writing: the window stays in step, the CRC is checked.
void Extractor::WriteEntry(int fd, const char* path) {
  const AceFileHeader& f = reader_->header().file;
  if (f.method > 1) {
    Report(FailureKind::UnknownMethod);
    result_.status = ExtractionStatus::Unsupported;
  }
  size_t chunks = 0, size = 0;
  bool writeFailed = false;
  uint32_t crcAtFailure = 0;
  auto flush = [&] {
    if (chunks > 0 && !WriteGathered(fd, chunks, &crcAtFailure)) {
      Report(FailureKind::WriteError);
      result_.status = ExtractionStatus::WriteError;
      writeFailed = true;
    }
    chunks = size = 0;
  };
  while (!Stopped()) {
    size_t n = decoder_->DecodeChunk(fd >= 0 ? buffers_->gathered + size : buffers_->chunk, kChunkSize);
    if (n == 0) break;
    if (fd < 0) continue;
    size += n;
    buffers_->marks[chunks++] = {size, decoder_->crc};
    if (chunks == kGatheredChunks) flush();
  }
  if (fd >= 0) flush();
  Stopped();
  const uint32_t crc = writeFailed ? crcAtFailure : decoder_->crc;
  if (crc != f.crc && result_.status != ExtractionStatus::UserBreak) Report(FailureKind::CrcMismatch);
  if (fd < 0) return;
  close(fd);
  if (hooks_.stamp) hooks_.stamp(path, f.time);
  if (result_.status != ExtractionStatus::Ok && hooks_.remove) hooks_.remove(path);
}

std::string Extractor::OutputPath() {
  ByteView name = reader_->Name();
  std::string stored(reinterpret_cast<const char*>(name.data), name.size);
  return ReplaceUserDir(stored, userPath_);
}

// One file entry. False when the walk is to end before it.
bool Extractor::ProcessEntry(const char* wanted) {
  // A reported failure ends the walk before the next entry, as does the
  // caller's word (the user stopped the run).
  if (result_.failureReported) return false;
  if (hooks_.progress && !hooks_.progress()) return false;
  ++result_.entries;
  DecodeHeaderComment(Diagnostic::FileComment);

  const AceHeader& h = reader_->header();
  std::string path = OutputPath();
  Diagnose(Diagnostic::Entry, path.c_str());
  bool write = true;
  if (wanted && strcasecmp(path.c_str(), wanted) != 0) {
    if (!reader_->facts().solid) return true;
    write = false;
  }
  if (HoldsControlCharacter(reader_->Name())) {
    Report(FailureKind::DamagedName);
    return true;
  }
  if (write && path.size() > kMaxOutputPath) {
    Report(FailureKind::PathTooLong, path);
    result_.status = ExtractionStatus::WriteError;
    return true;
  }
  if (h.flags & kFlagEncrypted) {
    Report(FailureKind::Encrypted);
    result_.status = ExtractionStatus::Unsupported;
    return true;
  }
  if (!decoder_->BeginEntry(h.file.method, h.file.parameters, h.file.unpackedSize,
                           reader_->facts().solid, PackedSource(ReadPackedFor, this))) {
    Report(FailureKind::DictionaryTooLarge);
    result_.status = ExtractionStatus::NoMemory;
    return true;
  }
  Placement placed;
  if (write && hooks_.place) {
    placed = hooks_.place(path.c_str(), h.file.attributes, h.file.time);
    if (placed.status != ExtractionStatus::Ok && result_.status == ExtractionStatus::Ok)
      result_.status = placed.status;
  }
  if (placed.fd >= 0)
    WriteEntry(placed.fd, path.c_str());
  else if (reader_->facts().solid)
    WriteEntry(-1, path.c_str());
  return true;
}

void Extractor::WalkEntries(const char* wanted) {
  if (Stopped() || !reader_->ReadHeader(true)) return;
  for (;;) {
    if (reader_->header().type == kHeaderFile && !ProcessEntry(wanted)) return;
    if (Stopped() || !reader_->ReadHeader(true)) return;
  }
}

size_t Extractor::ReadPackedFor(void* self, uint8_t* buffer, size_t n) {
  return static_cast<Extractor*>(self)->ReadPacked(buffer, n);
}

size_t Extractor::ReadPacked(uint8_t* buffer, size_t n) {
  AceHeader& h = reader_->header();
  if (Stopped() || n == 0 || h.remainingPacked == 0) return 0;
  size_t done = 0, total = 0;
  do {
    size_t piece = std::min<size_t>(n - done, h.remainingPacked);
    h.remainingPacked -= uint32_t(piece);
    total += reader_->Read(buffer + done, piece);
    if (reader_->ReadFailed()) {
      Report(FailureKind::ReadError);
      result_.status = ExtractionStatus::ReadError;
    }
    done += piece;
    // A package is a byte range of the installer, never a file with
    // siblings, so the next volume an entry asks for cannot exist.
    if (h.remainingPacked == 0 && (h.flags & kFlagContinued) && result_.status == ExtractionStatus::Ok) {
      Report(FailureKind::NoNextVolume, kArchiveName);
      result_.status = ExtractionStatus::NoNextVolume;
    }
  } while (result_.status == ExtractionStatus::Ok && done < n && h.remainingPacked > 0);
  return std::min(n, total);
}

ExtractionResult Extractor::Extract(const char* name, int mode) {
  result_ = ExtractionResult{};
  buffers_ = std::make_unique<Buffers>();
  decoder_ = std::make_unique<Decompressor>();
  if (!decoder_->AllocateWindow(hooks_.allocate)) {
    result_.status = ExtractionStatus::NoMemory;
    buffers_.reset();
    decoder_.reset();
    return result_;
  }
  {
    UserBreakGuard userBreak;
    reader_->Rewind();
    if (!reader_->FindMainHeader()) {
      Report(FailureKind::InvalidArchive, kArchiveName);
    } else {
      result_.archiveFound = true;
      DecodeHeaderComment(Diagnostic::MainComment);
      if (reader_->facts().volume == 0 && mode == kExtractMode) WalkEntries(name);
    }
    reader_->Rewind();
  }
  decoder_.reset();
  buffers_.reset();
  result_.walkEnd = reader_->lastEnd();
  result_.facts = reader_->facts();
  return result_;
}
