// Extraction of one package archive from the PayloadStream.
#pragma once
#include <cstdint>

// Decides about and creates the destination of an entry: returns a host file
// descriptor open for writing (>= 0), or a negative value when the entry is
// not to be written. The installer uses OpenTargetFile; the packager's
// extract command uses its own.
using PlacementFn = int (*)(const char* outputPath, uint32_t attributes, uint32_t dosTime);
extern PlacementFn PlacementCallback;

void ResetExtractor();
// Extracts every file entry (name == nullptr) or those whose output path
// equals name, ignoring case. Mode 2 extracts. Returns 0; see ExtractError.
int ExtractPackage(const char* name, int mode);
