// The extractor: one package archive, read from a byte range of a stream,
// unpacked entry by entry through the caller's hooks. It owns its decoder,
// reader and buffers and touches nothing else: the caller decides where an
// entry goes, what the user sees and which of its own state it updates from
// the result.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ace/decompressor.h"
#include "ace/reader.h"

// The extraction's error code; the numbers are those of the installer's
// ExtractError. Anything but Ok stops the extraction at its next check.
enum class ExtractionStatus : int {
  Ok = 0,
  NoMemory = 1,          // no window, or an entry's dictionary larger than it
  VolumeDeclined = 3,
  NoNextVolume = 5,
  ReadError = 6,
  WriteError = 7,        // a destination write, or the placement's directories
  Unsupported = 10,      // encrypted entry or unknown method
  UserBreak = 255,       // Ctrl+C, or the placement's cancelled question
};

// What went wrong, reported the moment it happens; the caller shows it.
enum class FailureKind {
  InvalidArchive,      // no main header; subject: the archive name
  Encrypted,
  DictionaryTooLarge,
  UnknownMethod,
  ReadError,
  WriteError,
  CrcMismatch,
  UserBreak,
  PathTooLong,         // subject: the output path
  NoNextVolume,        // subject: the archive name
  DamagedName,         // a stored name holding control characters
};
struct ExtractionFailure {
  FailureKind kind;
  std::string subject;
};
// The user's text for a failure, exactly as the installer has always shown it.
std::string FailureText(const ExtractionFailure& failure);

// The diagnostic output the installer discards: comments and entry lines.
enum class Diagnostic { MainComment, FileComment, Entry };

// A placement's answer: a host file descriptor open for writing (>= 0) or a
// negative value when the entry is not to be written, and the status the
// placement ran into (its directories, a cancelled question).
struct Placement {
  int fd = -1;
  ExtractionStatus status = ExtractionStatus::Ok;
};

struct ExtractionHooks {
  // Decides about and creates an entry's destination. Without it nothing is
  // written (a solid archive's entries are still decoded and checked).
  std::function<Placement(const char* outputPath, uint32_t attributes, uint32_t dosTime)> place;
  // After an entry is written: its time stamp, and its removal when it failed.
  std::function<void(const char* outputPath, uint32_t dosTime)> stamp;
  std::function<void(const char* outputPath)> remove;
  // Before each file entry; false ends the walk before it (the run was stopped).
  std::function<bool()> progress;
  std::function<void(const ExtractionFailure&)> report;
  std::function<void(Diagnostic kind, const char* text)> diagnostic;
  WindowAllocFn allocate = nullptr;  // nullptr: plain new
};

struct ExtractionResult {
  ExtractionStatus status = ExtractionStatus::Ok;
  int entries = 0;                  // file entries reached (progress calls that went on)
  bool failureReported = false;     // at least one report was made
  bool archiveFound = false;        // a main header was found
  HeaderEnd walkEnd = HeaderEnd::None;  // why the header walk ended
  ArchiveFacts facts;
};

constexpr const char kArchiveName[] = "installer";
constexpr size_t kMaxOutputPath = 511;

// Mode of Extract: only kExtract processes entries; any other opens and
// checks the archive.
constexpr int kExtractMode = 2;

class Extractor {
 public:
  // userPath replaces "USERDIR" in stored names.
  Extractor(ArchiveSource source, ExtractionHooks hooks, std::string userPath = "");
  ~Extractor();
  Extractor(const Extractor&) = delete;
  Extractor& operator=(const Extractor&) = delete;

  // Extracts every file entry (name == nullptr) or those whose output path
  // equals name, ignoring case.
  ExtractionResult Extract(const char* name, int mode = kExtractMode);

 private:
  struct Buffers;
  bool Stopped();
  void Report(FailureKind kind, std::string subject = {});
  void Diagnose(Diagnostic kind, const char* text);
  void DecodeHeaderComment(Diagnostic kind);
  bool WriteGathered(int fd, size_t chunks, uint32_t* crcAtFailure);
  void WriteEntry(int fd, const char* path);
  std::string OutputPath();
  bool ProcessEntry(const char* wanted);
  void WalkEntries(const char* wanted);
  size_t ReadPacked(uint8_t* buffer, size_t n);
  static size_t ReadPackedFor(void* self, uint8_t* buffer, size_t n);

  // Held on the heap, as are the buffers and the decoder that live only for
  // one Extract: the installation runs on a thread with a 32 KiB stack.
  std::unique_ptr<ArchiveReader> reader_;
  ExtractionHooks hooks_;
  std::string userPath_;
  std::unique_ptr<Decompressor> decoder_;
  std::unique_ptr<Buffers> buffers_;
  ExtractionResult result_;
};

// The stamp and removal for OS/2 paths (DosQueryPathInfo/DosSetPathInfo,
// DosDelete), which the installer's placement writes to.
void StampOs2File(const char* outputPath, uint32_t dosTime);
void RemoveOs2File(const char* outputPath);
