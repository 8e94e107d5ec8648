// quivox-pack info INSTALLER: what an installer will do, read back from its
// payload the way the installer reads it.
//
// Installers carry no signature of their own: a new release is vouched for
// by the signature line of the update information file (quivox-pack sign),
// checked against the maker's public key before it is started. So "signed"
// is answered honestly with "no" and where the signature lives instead.
#include <cstdio>
#include <string>
#include <vector>

#include "archive_input.h"
#include "command.h"
#include "payload/install_script.h"
#include "payload/payload.h"

namespace {
// A list field split into entries of `size` items, as the installer splits it.
std::vector<std::vector<std::string>> Entries(const std::string& list, size_t size) {
  std::vector<std::vector<std::string>> out;
  if (list.empty()) return out;
  std::vector<std::string> items(1);
  for (char c : list) {
    if (c != ',') {
      items.back() += c;
      continue;
    }
    if (items.size() == size) {
      out.push_back(items);
      items.assign(1, std::string());
    } else {
      items.emplace_back();
    }
  }
  items.resize(size);
  out.push_back(items);
  return out;
}

std::string Id(const std::string& id) { return id.empty() ? std::string() : " " + id; }

int RunInfo(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quivox-pack info INSTALLER\n");
    return 2;
  }
  ArchiveInput input;
  std::string error;
  if (!OpenArchiveInput(argv[1], input, error)) {
    std::fprintf(stderr, "quivox-pack info: %s\n", error.c_str());
    return 1;
  }
  if (!input.installer) {
    std::fprintf(stderr, "quivox-pack info: %s is an ACE archive, not an installer (see quivox-pack list)\n",
                 argv[1]);
    return 1;
  }
  const InstallScriptFields& s = InstallScript;
  std::printf("%s\n", argv[1]);
  std::printf("  product:        %s\n", s.ProductName.c_str());
  std::printf("  version:        %s\n", s.ProductVersion.c_str());
  std::printf("  window title:   %s\n", s.WindowTitle.c_str());
  std::printf("  base directory: %s\n", s.BaseDirectoryField.c_str());
  std::printf("  picture area:   %d x %d pels\n", s.PictureWidth, s.PictureHeight);
  std::printf("  signed:         no (installers carry no signature; a new release is vouched for\n"
              "                  by the signature= line of the update information file, made with\n"
              "                  quivox-pack sign)\n");

  std::printf("packages:\n");
  for (const PackageRange& p : input.packages) {
    const std::string name = p.number >= 0 && p.number < kMaxPackages ? Packages[p.number].name : "";
    if (!p.problem.empty())
      std::printf("  %d \"%s\": %s\n", p.number, name.c_str(), p.problem.c_str());
    else
      std::printf("  %d \"%s\": %d files, %d bytes\n", p.number, name.c_str(), p.filesTotal, p.length);
  }

  std::printf("desktop objects:\n");
  for (const auto& e : Entries(s.FolderList, 5))
    std::printf("  folder \"%s\"%s in %s\n", e[0].c_str(), Id(e[3]).c_str(), e[2].c_str());
  for (const auto& e : Entries(s.ProgramList, 6))
    std::printf("  program \"%s\"%s in %s: %s\n", e[0].c_str(), Id(e[4]).c_str(), e[3].c_str(),
                e[1].c_str());
  for (const auto& e : Entries(s.ShadowList, 4))
    std::printf("  shadow \"%s\"%s in %s of %s\n", e[0].c_str(), Id(e[3]).c_str(), e[2].c_str(),
                e[1].c_str());
  for (const auto& e : Entries(s.ObjectList, 5))
    std::printf("  %s \"%s\"%s in %s\n", e[1].c_str(), e[0].c_str(), Id(e[3]).c_str(), e[2].c_str());

  std::printf("CONFIG.SYS:\n");
  for (const auto& e : Entries(s.SetVariableList, 3))
    std::printf("  SET %s=%s%s\n", e[0].c_str(), e[1].c_str(),
                e[2] == "1" ? "  (replaces an existing SET line)" : "");
  for (const auto& e : Entries(s.PathListAdditions, 2))
    std::printf("  %s: add %s\n", e[0].c_str(), e[1].c_str());
  for (const auto& e : Entries(s.ConfigLineList, 1)) std::printf("  %s\n", e[0].c_str());
  if (PayloadStream) std::fclose(PayloadStream);
  PayloadStream = nullptr;
  return 0;
}
}  // namespace

QUIVOX_PACK_COMMAND(info, "info", "info INSTALLER (product, packages, desktop objects, CONFIG.SYS)", RunInfo);
