// The extraction driver: walks the file entries, hands each to the placement
// callback and writes what the decompressor produces. In a solid archive an
// entry that is not written is still decoded, since every later entry builds
// on the window it leaves behind; that also lets a single named file be taken
// from anywhere in a solid package.
#include "ace/extract.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "ace/crc.h"
#include "ace/decompressor.h"
#include "ace/extract_internal.h"
#include "ace/reader.h"
#include "os2/window.h"
#include "payload/variables.h"
#include "shared/messages.h"
#include "shared/state.h"

PlacementFn PlacementCallback = nullptr;
StampFn StampCallback = StampOs2File;
RemoveFn RemoveCallback = RemoveOs2File;
ExtractMessageFn ExtractMessageHook = nullptr;
DiagnosticFn DiagnosticOutput = nullptr;

namespace {
uint8_t chunk[kChunkSize];

void Diagnose(Diagnostic kind, const char* text) {
  if (DiagnosticOutput) DiagnosticOutput(kind, text);
}

// Comments are decoded into the room the header record leaves behind them.
void DecodeHeaderComment(Diagnostic kind) {
  ByteView packed = HeaderComment();
  if (!packed.data) return;
  size_t room = kHeaderKeep - HeaderCommentOffset();
  char text[kHeaderKeep];
  DecodeComment(packed.data, packed.size, room, text);
  Diagnose(kind, text);
}

// Written output is gathered and handed to the system 32 chunks at a time,
// one call where there were 32. A write that fails is traced back to the
// first chunk it could not take whole, and the entry ends as it would have
// had that chunk's own write failed: the same message, and the CRC as it
// stood after that chunk. (Only when another failure, a read error or a user
// break, falls within the same gathered piece are the messages ordered
// differently.)
constexpr size_t kGatheredChunks = 32;
uint8_t gathered[kGatheredChunks * kChunkSize];
struct ChunkMark {
  size_t end;    // gathered bytes up to the end of the chunk
  uint32_t crc;  // the running CRC after it
};
ChunkMark marks[kGatheredChunks];

// Writes the gathered chunks; false with the CRC after the first chunk not
// written whole.
bool WriteGathered(int fd, size_t chunks, uint32_t* crcAtFailure) {
  const size_t size = marks[chunks - 1].end;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, gathered + done, size - done);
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
void WriteEntry(int fd, const char* path) {
  const AceFileHeader& f = CurrentHeader.file;
  if (f.method > 1) {
    ReportFailure("\nFile compressed with unknown method. Decompression not possible.\n");
    ExtractError = 10;
  }
  size_t chunks = 0, size = 0;
  bool writeFailed = false;
  uint32_t crcAtFailure = 0;
  auto flush = [&] {
    if (chunks > 0 && !WriteGathered(fd, chunks, &crcAtFailure)) {
      ReportFailure("\nWrite error\n");
      ExtractError = 7;
      writeFailed = true;
    }
    chunks = size = 0;
  };
  while (!ExtractionStopped()) {
    size_t n = DecodeChunk(fd >= 0 ? gathered + size : chunk, kChunkSize);
    if (n == 0) break;
    if (fd < 0) continue;
    size += n;
    marks[chunks++] = {size, Decoder.crc};
    if (chunks == kGatheredChunks) flush();
  }
  if (fd >= 0) flush();
  ExtractionStopped();
  const uint32_t crc = writeFailed ? crcAtFailure : Decoder.crc;
  if (crc != f.crc && ExtractError != 255) ReportFailure("CRC check error!");
  if (fd < 0) return;
  close(fd);
  if (StampCallback) StampCallback(path, f.time);
  if (ExtractError != 0 && RemoveCallback) RemoveCallback(path);
}

std::string OutputPath() {
  ByteView name = HeaderName();
  std::string stored(reinterpret_cast<const char*>(name.data), name.size);
  const char* userPath = VariableValue("%USERPATH%");
  char* replaced = ReplaceAll(stored.c_str(), "USERDIR", userPath ? userPath : "");
  if (!replaced) return stored;
  std::string path(replaced);
  delete[] replaced;
  return path;
}

// One file entry. False when the walk is to end before it.
bool ProcessEntry(const char* wanted) {
  if (InstallState == RunState::Aborted) return false;
  ++FilesDone;
  WinSendMsg(CurrentPageWindow, UM_PROGRESS, 0, 0);
  DecodeHeaderComment(Diagnostic::FileComment);

  const AceHeader& h = CurrentHeader;
  std::string path = OutputPath();
  Diagnose(Diagnostic::Entry, path.c_str());
  bool write = true;
  if (wanted && strcasecmp(path.c_str(), wanted) != 0) {
    if (!Archive.solid) return true;
    write = false;
  }
  if (write && path.size() > kMaxOutputPath) {
    ReportFailure("\nOutput path longer than %zu characters: %.300s...\n", kMaxOutputPath,
                  path.c_str());
    ExtractError = 7;
    return true;
  }
  if (h.flags & kFlagEncrypted) {
    ReportFailure("\nFound passworded file. Decryption not supported.\n");
    ExtractError = 10;
    return true;
  }
  if (!BeginEntry(h.file.method, h.file.parameters, h.file.unpackedSize, Archive.solid,
                  ReadPacked)) {
    ReportFailure("\nNot enough memory or dictionary of archive too large.\n");
    ExtractError = 1;
    return true;
  }
  int fd = write && PlacementCallback
               ? PlacementCallback(path.c_str(), h.file.attributes, h.file.time)
               : -1;
  if (fd >= 0)
    WriteEntry(fd, path.c_str());
  else if (Archive.solid)
    WriteEntry(-1, path.c_str());
  return true;
}

void WalkEntries(const char* wanted) {
  if (ExtractionStopped() || !ReadHeader(true)) return;
  for (;;) {
    if (CurrentHeader.type == 1 && !ProcessEntry(wanted)) return;
    if (ExtractionStopped() || !ReadHeader(true)) return;
  }
}

// A package is a byte range of the installer, never a file with siblings, so
// the next volume an entry asks for cannot exist.
void ChangeVolume() {
  ReportFailure("\nCould not open the next volume of %s.\n", kArchiveName);
  ExtractError = 5;
}
}  // namespace

void ReportFailure(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (ExtractMessageHook) {
    AbortReason = 1;
    InstallState = RunState::Aborted;
    ExtractMessageHook(text);
  } else {
    AbortWithError("%s", text);
  }
}

size_t ReadPacked(uint8_t* buffer, size_t n) {
  AceHeader& h = CurrentHeader;
  if (ExtractionStopped() || n == 0 || h.remainingPacked == 0) return 0;
  size_t done = 0, total = 0;
  do {
    size_t piece = std::min<size_t>(n - done, h.remainingPacked);
    h.remainingPacked -= uint32_t(piece);
    total += ArchiveRead(buffer + done, piece);
    if (ArchiveReadFailed()) {
      ReportFailure("\nRead error\n");
      ExtractError = 6;
    }
    done += piece;
    if (h.remainingPacked == 0 && (h.flags & kFlagContinued) && ExtractError == 0) ChangeVolume();
  } while (ExtractError == 0 && done < n && h.remainingPacked > 0);
  return std::min(n, total);
}

void ResetExtractor() {
  ExtractError = 0;
  ResetReader();
  ResetDecompressor();
  ClearUserBreak();
}

int ExtractPackage(const char* name, int mode) {
  BuildCrc32Table();
  if (!AllocateWindow()) {
    ExtractError = 1;
    return 0;
  }
  InstallUserBreakHandler();
  ArchiveRewind();
  if (!FindMainHeader()) {
    ReportFailure("\nInvalid archive file: %s\n", kArchiveName);
    ArchiveRewind();
  } else {
    DecodeHeaderComment(Diagnostic::MainComment);
    if (Archive.volume == 0 && mode == 2) WalkEntries(name);
    ArchiveRewind();
  }
  RemoveUserBreakHandler();
  FreeWindow();
  return 0;
}
