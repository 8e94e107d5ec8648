// Extraction of one package archive from the PayloadStream.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ace/decompressor.h"

// Decides about and creates the destination of an entry: returns a host file
// descriptor open for writing (>= 0), or a negative value when the entry is
// not to be written. The installer uses OpenTargetFile; the packager's
// extract command uses its own.
using PlacementFn = int (*)(const char* outputPath, uint32_t attributes, uint32_t dosTime);
extern PlacementFn PlacementCallback;

// After writing an entry the driver stamps the file with the entry's time and,
// when the entry failed, deletes it, both by its output path. The defaults
// treat it as an OS/2 path (DosQueryPathInfo/DosSetPathInfo, DosDelete); a
// placement that writes elsewhere supplies its own pair.
using StampFn = void (*)(const char* outputPath, uint32_t dosTime);
using RemoveFn = void (*)(const char* outputPath);
extern StampFn StampCallback;
extern RemoveFn RemoveCallback;
void StampOs2File(const char* outputPath, uint32_t dosTime);
void RemoveOs2File(const char* outputPath);

// Failures are shown with AbortWithError. A tool without message boxes takes
// the text here instead; the abort state is set exactly as AbortWithError
// would set it.
using ExtractMessageFn = void (*)(const char* text);
extern ExtractMessageFn ExtractMessageHook;

// The diagnostic output the installer discards: comments and entry lines.
enum class Diagnostic { MainComment, FileComment, Entry };
using DiagnosticFn = void (*)(Diagnostic kind, const char* text);
extern DiagnosticFn DiagnosticOutput;

// How the driver's decompressor allocates its window; nullptr = the default.
extern WindowAllocFn WindowAllocator;
// The exponent of the window the driver holds (0 when it holds none).
int ExtractWindowExponent();

constexpr const char kArchiveName[] = "installer";
constexpr size_t kMaxOutputPath = 511;

void ResetExtractor();
// Extracts every file entry (name == nullptr) or those whose output path
// equals name, ignoring case. Mode 2 extracts. Returns 0; see ExtractError.
int ExtractPackage(const char* name, int mode);

// The packed-data source of the current entry.
size_t ReadPacked(uint8_t* buffer, size_t n);

// Set by the interrupt handler; turned into ExtractError 255 and the
// "User break" message at the driver's next check.
void RequestUserBreak();
