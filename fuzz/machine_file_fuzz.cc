// The machine description parser on arbitrary bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "os2/machine.h"

namespace {
// Path unique to this process; the destructor of the static instance removes the file at exit.
struct TempFile {
  std::string path = "/tmp/quivox-machine-fuzz-" + std::to_string(::getpid()) + ".ini";
  ~TempFile() { std::remove(path.c_str()); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TempFile temp;
  const std::string& file = temp.path;
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  Machine m;
  std::string error;
  // A refusal must come with an error starting with the file's path and a colon; anything else
  // traps.
  if (!LoadMachineFile(file, m, error) && error.rfind(file + ":", 0) != 0) __builtin_trap();
  return 0;
}
