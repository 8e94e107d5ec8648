/*
 * Stages the archive bytes as the installer's payload and runs the installer's own extraction into
 * a fresh temporary folder, recording what it produces. It then clears the payload stream, closes
 * the file, removes the folder and resets shared state.
 */
#include "pack/decoder_run.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "ace/extract.h"
#include "payload/package_access.h"
#include "payload/payload.h"
#include "shared/state.h"

DecoderRun RunInstallerDecoder(const std::vector<uint8_t>& archive) {
  char pattern[] = "/tmp/quivox-packtest-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  ResetSharedState();
  std::FILE* f = StageArchive(archive);
  // Directories are not written.
  DecoderRun result = RecordExtraction(nullptr, folder, [](const std::string&, uint32_t attributes) {
    return !(attributes & 0x10);
  });
  PayloadStream = nullptr;
  std::fclose(f);
  std::filesystem::remove_all(folder);
  ResetSharedState();
  return result;
}
