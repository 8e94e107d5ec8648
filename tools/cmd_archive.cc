// quivox-pack archive: a folder into one ACE archive.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command.h"
#include "pack/ace_writer.h"
#include "progress_display.h"

namespace {
// Prints under the command's name and returns 1, which RunArchive passes back as its exit status.
int Fail(const std::string& message) {
  std::fprintf(stderr, "quivox-pack archive: %s\n", message.c_str());
  return 1;
}

// Accepts options in any order plus exactly one folder. It collects the folder into entries,
// builds the archive in memory with progress shown, and then saves it to the output file.
int RunArchive(int argc, char** argv) {
  std::string folder, output;
  AceWriteOptions options;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the argument after the option and advances i past it, so the loop does not read it
    // again. Fails when the option is last.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (arg == "-o") {
      if (!value(output)) return Fail("-o needs a file name");
    } else if (arg == "--solid") {
      options.solid = true;
    } else if (arg == "--quiet" || arg == "-q") {
      quiet = true;
    } else if (arg == "--store") {
      options.store = true;
    } else if (arg == "--level") {
      std::string v;
      char* endp = nullptr;
      if (!value(v)) return Fail("--level needs a number");
      const long level = std::strtol(v.c_str(), &endp, 10);
      // The whole text must parse. "5x" leaves endp at 'x' and "" parses nothing, so both are
      // rejected, as is any value outside 0 to kAceMaxLevel.
      if (v.empty() || *endp || level < 0 || level > kAceMaxLevel)
        return Fail("--level takes 0 (store) to " + std::to_string(kAceMaxLevel));
      options.level = int(level);
    } else if (arg == "--comment") {
      if (!value(options.comment)) return Fail("--comment needs a text");
    } else if (!arg.empty() && arg[0] == '-') {
      return Fail("unknown option " + arg + " (see quivox-pack help archive)");
    } else if (folder.empty()) {
      folder = arg;
    } else {
      return Fail("more than one folder given");
    }
  }
  if (folder.empty() || output.empty())
    return Fail("usage: archive FOLDER -o FILE.ace [--solid] [--store] [--level N] [--comment TEXT] [--quiet]");

  std::vector<AceEntryInput> entries;
  std::string error;
  if (!CollectFolder(folder, "", entries, error)) return Fail(error);
  std::vector<uint8_t> archive;
  int files = 0;
  ProgressDisplay display("quivox-pack archive", quiet);
  // Progress is sized from the entry count and total input bytes before any writing starts.
  display.Begin(output, entries.size(), InputBytes(entries));
  options.progress = display.Callback();
  const bool written = WriteAceArchive(entries, options, archive, files, error);
  // End runs before the error check, so the display is closed even when writing failed.
  display.End();
  if (!written) return Fail(error);

  // Written beside the target first, so a failed run never leaves half a file
  // under the real name.
  const std::string temp = output + ".part";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return Fail("cannot create " + temp + ": " + std::strerror(errno));
  const bool stored = std::fwrite(archive.data(), 1, archive.size(), f) == archive.size();
  // fclose is checked too, because it can report a write that failed late. Either failure removes
  // the .part file.
  if (std::fclose(f) != 0 || !stored) {
    std::remove(temp.c_str());
    return Fail("cannot write " + temp);
  }
  // The real name is only replaced once the complete file is on disk.
  if (std::rename(temp.c_str(), output.c_str()) != 0) {
    std::remove(temp.c_str());
    return Fail("cannot rename " + temp + " to " + output + ": " + std::strerror(errno));
  }
  std::printf("%s: %d entries, %zu bytes\n", output.c_str(), files, archive.size());
  return 0;
}
}  // namespace

// Registers the handler under the name "archive" with its usage line.
QUIVOX_PACK_COMMAND(archive, "archive",
                    "archive FOLDER -o FILE.ace [--solid] [--store] [--level N] [--comment TEXT] [--quiet]",
                    RunArchive);
