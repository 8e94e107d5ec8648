#include "support/extraction_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "ace/extract.h"
#include "payload/package_access.h"
#include "payload/payload.h"
#include "shared/state.h"

namespace {

// The run in progress; the callbacks are plain functions.
ExtractionRecord* current = nullptr;
const PlacementAnswer* answer = nullptr;
std::string folder;
std::map<std::string, std::string> hostOf;
int serial = 0;

int Place(const char* path, uint32_t attributes, uint32_t) {
  current->placed.push_back(path);
  current->attributes[path] = attributes;
  if (!(*answer)(path, attributes)) return -1;
  // Numbered host files: output paths may be long, odd or repeat.
  const std::string host = folder + "/f" + std::to_string(++serial);
  hostOf[path] = host;
  return ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}
void Stamp(const char* path, uint32_t time) { current->stamps[path] = time; }
void Remove(const char* path) {
  current->removed.push_back(path);
  const auto it = hostOf.find(path);
  if (it != hostOf.end()) {
    ::unlink(it->second.c_str());
    hostOf.erase(it);
  }
}
void Message(const char* text) { current->messages.push_back(text); }
void Diagnose(Diagnostic kind, const char* text) {
  if (kind != Diagnostic::Entry) current->comments.push_back(text);
}

}  // namespace

bool ExtractionRecord::Has(const std::string& message) const {
  return std::find(messages.begin(), messages.end(), message) != messages.end();
}

std::FILE* StageArchive(const std::vector<uint8_t>& archive, const std::vector<uint8_t>& prefix) {
  std::FILE* file = std::tmpfile();
  if (!prefix.empty()) std::fwrite(prefix.data(), 1, prefix.size(), file);
  if (!archive.empty()) std::fwrite(archive.data(), 1, archive.size(), file);
  std::fflush(file);
  PayloadStream = file;
  ArchiveStart = int32_t(prefix.size());
  ArchiveLength = int32_t(archive.size());
  return file;
}

ExtractionRecord RecordExtraction(const char* name, const std::string& into,
                                  PlacementAnswer placement) {
  ExtractionRecord result;
  current = &result;
  answer = &placement;
  folder = into;
  hostOf.clear();
  PlacementCallback = Place;
  StampCallback = Stamp;
  RemoveCallback = Remove;
  ExtractMessageHook = Message;
  DiagnosticOutput = Diagnose;
  InstallState = RunState::Running;
  FilesDone = 0;
  ResetExtractor();
  ExtractPackage(name, 2);
  result.extractError = ExtractError;
  result.filesDone = FilesDone;
  result.installState = static_cast<int>(InstallState);
  for (const auto& [path, host] : hostOf) {
    std::ifstream in(host, std::ios::binary);
    if (in) result.files[path] = std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  current = nullptr;
  answer = nullptr;
  return result;
}
