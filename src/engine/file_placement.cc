// The placement callback runs once per archive entry on the extracting
// thread. Its one question to the user is about files newer than the archived
// ones; everything else either succeeds or is reported through
// AbortWithError, which also marks the run aborted.
#include "engine/file_placement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/install_log.h"
#include "os2/files.h"
#include "os2/modules.h"
#include "os2/pathinfo.h"
#include "shared/messages.h"
#include "shared/state.h"

int OverwriteNewerAll = 0;

namespace {
// Set once at start-up, before the extracting thread exists.
OverwriteQuestion askOverwrite = nullptr;

int AskOverwrite(const char* format, ...) __attribute__((format(printf, 1, 2)));
int AskOverwrite(const char* format, ...) {
  if (!askOverwrite) return -1;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(size > 0 ? size_t(size) : 0, '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return askOverwrite(text.c_str());
}

constexpr uint32_t kDirectoryAttribute = 0x10;
constexpr int kDoNotWrite = -1;

bool IsAbsolute(const std::string& name) { return name.size() > 1 && name[1] == ':'; }

bool Exists(const char* name, FILESTATUS3* info = nullptr) {
  FILESTATUS3 local;
  return DosQueryPathInfo(name, FIL_STANDARD, info ? info : &local, sizeof local) == NO_ERROR;
}

// Packed DOS date and time to calendar time, read as local time. -1 when the
// fields make no date.
time_t CalendarTime(USHORT date, USHORT time) {
  std::tm t{};
  t.tm_mday = date & 31;
  t.tm_mon = ((date >> 5) & 15) - 1;
  t.tm_year = 80 + ((date >> 9) & 127);
  t.tm_sec = (time & 31) * 2;
  t.tm_min = (time >> 5) & 63;
  t.tm_hour = (time >> 11) & 31;
  t.tm_isdst = -1;
  if (t.tm_mday == 0 || t.tm_mon < 0 || t.tm_mon > 11) return -1;
  return std::mktime(&t);
}

bool ExistingIsNewer(const FILESTATUS3& existing, uint32_t dosTime) {
  time_t have = CalendarTime(UshortFromFdate(existing.fdateLastWrite),
                             UshortFromFtime(existing.ftimeLastWrite));
  time_t archived = CalendarTime(static_cast<USHORT>(dosTime >> 16),
                                 static_cast<USHORT>(dosTime & 0xFFFF));
  return have == -1 || archived == -1 || have > archived;
}

int AskAboutNewerFile(const std::string& name) {
  if (IsAbsolute(name))
    return AskOverwrite("File \"%s\" has a newer modification time. Overwrite?", name.c_str());
  std::string base = BaseDirectory();
  if (!base.empty() && base.back() == '\\')
    return AskOverwrite("File \"%s%s\" has a newer modification time. Overwrite?", base.c_str(),
                        name.c_str());
  return AskOverwrite("File \"%s\\%s\" has a newer modification time. Overwrite?", base.c_str(),
                      name.c_str());
}

}  // namespace

void SetOverwriteQuestion(OverwriteQuestion ask) { askOverwrite = ask; }

void PrepareTargetDirectory(const char* name) {
  std::string cut(name);
  size_t last = cut.find_last_of('\\');
  if (last == std::string::npos) return;
  cut.resize(last + 1);
  // Most entries land in a folder that is already there (made for the entry
  // before), and then every folder above it is there too: one look at the
  // deepest settles the walk.
  const std::string deepest = cut.substr(0, last);
  const bool driveOnly = deepest.size() == 2 && deepest[1] == ':';
  if (!deepest.empty() && !driveOnly && deepest.back() != '\\' && Exists(deepest.c_str())) return;
  for (size_t i = 0; i < cut.size(); ++i) {
    if (cut[i] != '\\') continue;
    if (i == 2 && cut[1] == ':') continue;  // the root behind "X:"
    if (i == 0 || cut[i - 1] == '\\') continue;  // nothing before: the current root
    std::string directory = cut.substr(0, i);
    if (Exists(directory.c_str())) continue;
    if (DosCreateDir(directory.c_str()) != NO_ERROR) {
      ExtractError = 7;
      AbortWithError("Error while creating directory \"%s\".", directory.c_str());
      continue;
    }
    LogRecord("<NewDir>,%s\r\n", RecordPath(directory).c_str());
  }
}

int RemoveTargetFile(const char* name) {
  if (DosDelete(name) == NO_ERROR || DosDeleteDir(name) == NO_ERROR) return 0;
  // A loaded program module cannot be deleted until the system lets go of it.
  DosReplaceModule(name, nullptr, nullptr);
  if (DosDelete(name) == NO_ERROR || DosDeleteDir(name) == NO_ERROR) return 0;
  AbortWithError("Could not delete file or directory: \"%s\" Access denied.", name);
  return 1;
}

int OpenTargetFile(const char* rawName, uint32_t attributes, uint32_t dosTime) {
  std::string name(rawName ? rawName : "");
  if (name.size() > static_cast<size_t>(kMaxTargetName)) {
    ExtractError = 7;
    AbortWithError("File name too long (more than %d characters): \"%.200s...\"",
                   kMaxTargetName, name.c_str());
    return kDoNotWrite;
  }

  bool existed = Exists(name.c_str());
  PrepareTargetDirectory(name.c_str());
  if (ExtractError != 0) return kDoNotWrite;

  if (attributes & kDirectoryAttribute) {
    FILESTATUS3 info;
    if (!existed) {
      if (DosCreateDir(name.c_str()) != NO_ERROR)
        AbortWithError("Could not create directory %s.", name.c_str());
      else
        LogRecord("<NewDir>,%s\r\n", RecordPath(name).c_str());
    } else if (!Exists(name.c_str(), &info) || !(info.attrFile & FILE_DIRECTORY)) {
      AbortWithError("Could not create directory %s.", name.c_str());
    }
    return kDoNotWrite;
  }

  FILESTATUS3 info;
  if (existed && Exists(name.c_str(), &info)) {
    if (!OverwriteNewerAll && ExistingIsNewer(info, dosTime)) {
      switch (AskAboutNewerFile(name)) {
        case 0:  // Yes
          break;
        case 1:  // All
          OverwriteNewerAll = 1;
          break;
        case 3:  // Cancel (the question has marked the run aborted)
          ExtractError = 255;
          return kDoNotWrite;
        default:  // No, or no answer at all: the newer file stays
          return kDoNotWrite;
      }
    }
    info.attrFile = FILE_NORMAL;
    DosSetPathInfo(name.c_str(), FIL_STANDARD, &info, sizeof info, 0);
    if (RemoveTargetFile(name.c_str()) != 0) return kDoNotWrite;
  }

  int fd = Os2OpenFd(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    AbortWithError("Could not create destination file \"%s\".", name.c_str());
    return fd;
  }
  if (!SingleFileMode && !LogRecord("<FileInst>,%s\r\n", RecordPath(name).c_str())) {
    // A file the log does not hold could never be rolled back: it goes.
    close(fd);
    DosDelete(name.c_str());
    AbortWithError("Could not create destination file \"%s\".", name.c_str());
    return kDoNotWrite;
  }
  return fd;
}
