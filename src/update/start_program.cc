#include "update/start_program.h"

#include <spawn.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "os2/files.h"

extern char** environ;

namespace {
// The host folder of the OS/2 current directory of the current drive.
std::string CurrentHostFolder() {
  std::string folder;
  return HostPathOf(".", folder) ? folder : std::string();
}
}  // namespace

int StartProgram(std::string_view os2Path) {
  std::string program;
  if (!HostPathOf(os2Path, program)) return ENOENT;
  struct stat st;
  if (::stat(program.c_str(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EACCES;
  // Execute wherever read is allowed: what OS/2 would run, the host runs too.
  const mode_t readBits = st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
  if (::chmod(program.c_str(), st.st_mode | (readBits >> 2)) != 0) return errno;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string cwd = CurrentHostFolder();
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}
