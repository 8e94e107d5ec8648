// quivox-pack: makes installers and ACE archives, and looks into them.
#include <cstdio>
#include <cstring>
#include <vector>

#include "command.h"

namespace {
std::vector<PackCommand>& Commands() {
  static std::vector<PackCommand> commands;
  return commands;
}

int Usage(std::FILE* out) {
  std::fprintf(out, "usage: quivox-pack COMMAND ...\n\ncommands:\n");
  for (const PackCommand& c : Commands()) std::fprintf(out, "  %s\n", c.usage);
  return out == stdout ? 0 : 2;
}
}  // namespace

bool RegisterPackCommand(const PackCommand& command) {
  Commands().push_back(command);
  return true;
}

int main(int argc, char** argv) {
  if (argc < 2) return Usage(stderr);
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "help")) return Usage(stdout);
  for (const PackCommand& c : Commands())
    if (!std::strcmp(argv[1], c.name)) return c.run(argc - 1, argv + 1);
  std::fprintf(stderr, "quivox-pack: unknown command \"%s\"\n", argv[1]);
  return Usage(stderr);
}
