#include "ace/harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ace/decompressor.h"
#include "ace/extract.h"
#include "payload/package_access.h"
#include "payload/payload.h"
#include "shared/state.h"

namespace {
Extraction* current = nullptr;
std::string folder;
bool decline = false;
std::map<std::string, std::string> hostOf;

std::string HostName(const std::string& path) {
  std::string flat = path;
  std::replace(flat.begin(), flat.end(), '\\', '_');
  std::replace(flat.begin(), flat.end(), '/', '_');
  return folder + "/" + flat.substr(0, 200);
}

int Place(const char* path, uint32_t, uint32_t) {
  current->placed.push_back(path);
  if (decline) return -1;
  std::string host = HostName(path);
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

bool Extraction::Has(const std::string& text) const {
  return std::find(messages.begin(), messages.end(), text) != messages.end();
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void AceHarness::SetUp() {
  char pattern[] = "/tmp/acetestXXXXXX";
  dir_ = mkdtemp(pattern);
  folder = dir_;
  ResetSharedState();
  ResetExtractor();
  // No callback may point into a finished test's records.
  PlacementCallback = nullptr;
  StampCallback = nullptr;
  RemoveCallback = nullptr;
  ExtractMessageHook = nullptr;
  DiagnosticOutput = nullptr;
}

void AceHarness::TearDown() {
  if (file_) std::fclose(file_);
  PayloadStream = nullptr;
  std::filesystem::remove_all(dir_);
  ResetExtractor();
  WindowAllocator = [](size_t n) -> uint8_t* { return new (std::nothrow) uint8_t[n](); };
}

void AceHarness::Load(const Bytes& archive, const Bytes& prefix) {
  if (file_) std::fclose(file_);
  file_ = std::tmpfile();
  if (!prefix.empty()) std::fwrite(prefix.data(), 1, prefix.size(), file_);
  if (!archive.empty()) std::fwrite(archive.data(), 1, archive.size(), file_);
  std::fflush(file_);
  PayloadStream = file_;
  ArchiveStart = int32_t(prefix.size());
  ArchiveLength = int32_t(archive.size());
}

Extraction AceHarness::Extract(const char* name, bool declineAll) {
  Extraction result;
  current = &result;
  decline = declineAll;
  hostOf.clear();
  PlacementCallback = Place;
  StampCallback = Stamp;
  RemoveCallback = Remove;
  ExtractMessageHook = Message;
  DiagnosticOutput = Diagnose;
  InstallState = 1;
  FilesDone = 0;
  ResetExtractor();
  ExtractPackage(name, 2);
  result.extractError = ExtractError;
  result.filesDone = FilesDone;
  for (const auto& [path, host] : hostOf) {
    std::ifstream in(host, std::ios::binary);
    if (in) result.files[path] = Bytes(std::istreambuf_iterator<char>(in), {});
  }
  current = nullptr;
  return result;
}
