#include "pack/decoder_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ace/extract.h"
#include "payload/package_access.h"
#include "payload/payload.h"
#include "shared/state.h"

namespace {
DecoderRun* run = nullptr;
std::string folder;
std::map<std::string, std::string> hostOf;

int Place(const char* path, uint32_t attributes, uint32_t) {
  run->placed.push_back(path);
  run->attributes[path] = attributes;
  if (attributes & 0x10) return -1;  // directories are not written
  const std::string host = folder + "/" + std::to_string(hostOf.size());
  hostOf[path] = host;
  return open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}
void Stamp(const char* path, uint32_t time) { run->stamps[path] = time; }
void Remove(const char* path) {
  const auto it = hostOf.find(path);
  if (it != hostOf.end()) unlink(it->second.c_str()), hostOf.erase(it);
}
void Message(const char* text) { run->messages.push_back(text); }
void Diagnose(Diagnostic kind, const char* text) {
  if (kind != Diagnostic::Entry) run->comments.push_back(text);
}
}  // namespace

DecoderRun RunInstallerDecoder(const std::vector<uint8_t>& archive) {
  DecoderRun result;
  char pattern[] = "/tmp/quivox-packtest-XXXXXX";
  folder = mkdtemp(pattern);
  hostOf.clear();
  run = &result;
  std::FILE* f = std::tmpfile();
  std::fwrite(archive.data(), 1, archive.size(), f);
  std::fflush(f);
  ResetSharedState();
  PayloadStream = f;
  ArchiveStart = 0;
  ArchiveLength = int32_t(archive.size());
  PlacementCallback = Place;
  StampCallback = Stamp;
  RemoveCallback = Remove;
  ExtractMessageHook = Message;
  DiagnosticOutput = Diagnose;
  InstallState = 1;
  FilesDone = 0;
  ResetExtractor();
  ExtractPackage(nullptr, 2);
  result.extractError = ExtractError;
  result.filesDone = FilesDone;
  for (const auto& [path, host] : hostOf) {
    std::ifstream in(host, std::ios::binary);
    result.files[path] = std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  PlacementCallback = nullptr;
  StampCallback = nullptr;
  RemoveCallback = nullptr;
  ExtractMessageHook = nullptr;
  DiagnosticOutput = nullptr;
  PayloadStream = nullptr;
  std::fclose(f);
  std::filesystem::remove_all(folder);
  run = nullptr;
  ResetExtractor();
  ResetSharedState();
  return result;
}
