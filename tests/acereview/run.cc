#include "acereview/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ace/decompressor.h"
#include "ace/extract.h"
#include "payload/package_access.h"
#include "payload/payload.h"
#include "shared/state.h"

namespace acereview {
namespace {
Outcome* current = nullptr;
const RunOptions* options = nullptr;
std::string folder;
std::map<std::string, std::string> hostOf;
int serial = 0;

int Place(const char* path, uint32_t attributes, uint32_t) {
  current->placed.push_back(path);
  if (options->declined.count(path) || (attributes & 0x10)) return -1;
  const std::string host = folder + "/f" + std::to_string(++serial);
  hostOf[path] = host;
  return open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}
void Stamp(const char* path, uint32_t time) { current->stamps[path] = time; }
void Remove(const char* path) {
  current->removed.push_back(path);
  unlink(hostOf[path].c_str());
}
void Message(const char* text) { current->messages.push_back(text); }
void Diagnose(Diagnostic kind, const char* text) {
  if (kind != Diagnostic::Entry) current->comments.push_back(text);
}
}  // namespace

void ExtractionTest::SetUp() {
  char pattern[] = "/tmp/acereviewXXXXXX";
  dir_ = mkdtemp(pattern);
  folder = dir_;
  ResetSharedState();
  ResetExtractor();
}

void ExtractionTest::TearDown() {
  PayloadStream = nullptr;
  PlacementCallback = nullptr;
  StampCallback = StampOs2File;
  RemoveCallback = RemoveOs2File;
  ExtractMessageHook = nullptr;
  DiagnosticOutput = nullptr;
  ResetExtractor();
  std::filesystem::remove_all(dir_);
}

Outcome ExtractionTest::Run(const Bytes& archive, const RunOptions& o) {
  Outcome result;
  current = &result;
  options = &o;
  hostOf.clear();
  std::FILE* f = std::tmpfile();
  if (!o.prefix.empty()) std::fwrite(o.prefix.data(), 1, o.prefix.size(), f);
  std::fwrite(archive.data(), 1, archive.size(), f);
  std::fflush(f);
  PayloadStream = f;
  ArchiveStart = int32_t(o.prefix.size());
  ArchiveLength = int32_t(archive.size()) + o.lengthDelta;
  PlacementCallback = Place;
  StampCallback = Stamp;
  RemoveCallback = Remove;
  ExtractMessageHook = Message;
  DiagnosticOutput = Diagnose;
  InstallState = 1;
  AbortReason = 0;
  FilesDone = 0;
  ResetExtractor();
  ExtractPackage(o.name, 2);
  result.extractError = ExtractError;
  result.filesDone = FilesDone;
  result.installState = InstallState;
  for (const auto& [path, host] : hostOf) {
    std::ifstream in(host, std::ios::binary);
    if (in) result.files[path] = Bytes(std::istreambuf_iterator<char>(in), {});
  }
  PayloadStream = nullptr;
  std::fclose(f);
  current = nullptr;
  return result;
}

}  // namespace acereview
