// quivox-pack: makes installers and ACE archives, and looks into them.
#include <cstdio>
#include <cstring>
#include <vector>

#include "command.h"
#include "update/update.h"

namespace {
// A function-local static is built on first use, so RegisterPackCommand can be called before main
// without depending on the order in which static objects are initialized.
std::vector<PackCommand>& Commands() {
  static std::vector<PackCommand> commands;
  return commands;
}

int Usage(std::FILE* out) {
  std::fprintf(out, "usage: quivox-pack COMMAND ...\n\ncommands:\n");
  for (const PackCommand& c : Commands()) std::fprintf(out, "  %s\n", c.usage);
  std::fprintf(out,
               "\nquivox-pack help COMMAND (or COMMAND --help) shows a command's options;\n"
               "quivox-pack --version shows the version.\n");
  // Exit status 0 when the list was asked for (stdout), 2 when it is printed to stderr because the
  // command line was wrong.
  return out == stdout ? 0 : 2;
}

// Linear search by exact name; if two commands share a name, the one registered first wins.
const PackCommand* Find(const char* name) {
  for (const PackCommand& c : Commands())
    if (!std::strcmp(name, c.name)) return &c;
  return nullptr;
}

int CommandUsage(const char* name) {
  const PackCommand* c = Find(name);
  if (!c) {
    std::fprintf(stderr, "quivox-pack: unknown command \"%s\"\n", name);
    return Usage(stderr);
  }
  // Prints the command's long help when CommandHelp has text for it; otherwise it prints only the
  // one-line usage.
  const char* help = CommandHelp(name);
  if (help) std::fputs(help, stdout);
  else std::printf("usage: quivox-pack %s\n", c->usage);
  return 0;
}

bool IsHelp(const char* arg) { return !std::strcmp(arg, "--help") || !std::strcmp(arg, "-h"); }
}  // namespace

bool RegisterPackCommand(const PackCommand& command) {
  Commands().push_back(command);
  return true;
}

int main(int argc, char** argv) {
  if (argc < 2) return Usage(stderr);
  if (!std::strcmp(argv[1], "--version")) {
    std::printf("quivox-pack %s\n", kInstallerVersion);
    return 0;
  }
  // "help X", "--help X" and "-h X" all show the help for X, while any of them alone lists every
  // command on stdout with status 0.
  if (IsHelp(argv[1]) || !std::strcmp(argv[1], "help"))
    return argc > 2 ? CommandUsage(argv[2]) : Usage(stdout);
  const PackCommand* c = Find(argv[1]);
  if (!c) {
    std::fprintf(stderr, "quivox-pack: unknown command \"%s\"\n", argv[1]);
    return Usage(stderr);
  }
  // A --help or -h anywhere among the command's arguments shows its help instead of running it.
  for (int i = 2; i < argc; ++i)
    if (IsHelp(argv[i])) return CommandUsage(argv[1]);
  // argv is shifted by one, so the command sees its own name as argv[0].
  return c->run(argc - 1, argv + 1);
}
