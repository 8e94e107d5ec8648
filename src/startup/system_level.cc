// The operating system level, read from the boot drive's level files.
//
// A level file that is shorter than the parts we read says nothing reliable;
// it is taken as unreadable: the system level file then gives the "unknown"
// level (which passes, like a missing file), the FixPak level file is ignored.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "os2/files.h"
#include "startup/startup.h"

namespace {
constexpr size_t kHeaderSize = 37;
constexpr size_t kRecordOffsetField = 33;
constexpr size_t kRecordSize = 128;
constexpr size_t kVersionAt = 3;
constexpr size_t kLevelTextAt = 7;
constexpr size_t kLevelTextSize = 8;
// The FixPak number is written from the fifth character of the level text.
constexpr size_t kFixPakDigitsAt = 4;

struct LevelFileInfo {
  uint8_t version;
  int32_t fixPak;
};

bool ReadLevelFile(const char* os2Path, LevelFileInfo& info) {
  std::FILE* file = Os2Fopen(os2Path, "rb");
  if (file == nullptr) return false;
  unsigned char header[kHeaderSize];
  unsigned char record[kRecordSize];
  bool ok = std::fread(header, 1, kHeaderSize, file) == kHeaderSize;
  size_t recordBytes = 0;
  if (ok) {
    const uint32_t at = header[kRecordOffsetField] | header[kRecordOffsetField + 1] << 8 |
                        header[kRecordOffsetField + 2] << 16 |
                        static_cast<uint32_t>(header[kRecordOffsetField + 3]) << 24;
    ok = std::fseek(file, static_cast<long>(at), SEEK_SET) == 0;
    if (ok) recordBytes = std::fread(record, 1, kRecordSize, file);
  }
  std::fclose(file);
  if (!ok || recordBytes < kLevelTextAt + kLevelTextSize) return false;

  info.version = record[kVersionAt];
  info.fixPak = 0;
  for (size_t i = kLevelTextAt + kFixPakDigitsAt;
       i < kLevelTextAt + kLevelTextSize && record[i] >= '0' && record[i] <= '9'; ++i)
    info.fixPak = info.fixPak * 10 + (record[i] - '0');
  return true;
}

LONG LevelValue(int32_t fixPak, uint8_t version) {
  return fixPak * 65536 + static_cast<int8_t>(version);
}
}  // namespace

LONG QueryOsLevel() {
  char systemFile[] = "C:\\OS2\\INSTALL\\SYSLEVEL.OS2";
  char fixPakFile[] = "C:\\OS2\\INSTALL\\SYSLEVEL.FPK";
  const ULONG boot = BootDriveNumber();
  if (boot >= 1 && boot <= 26) systemFile[0] = fixPakFile[0] = static_cast<char>('A' + boot - 1);

  LevelFileInfo info{};
  if (!ReadLevelFile(systemFile, info)) return kUnknownOsLevel;
  const LONG level = LevelValue(info.fixPak, info.version);
  if (info.version == 0x40 && info.fixPak < 5) {
    LevelFileInfo fixPak{};
    if (ReadLevelFile(fixPakFile, fixPak)) return LevelValue(fixPak.fixPak, 0x40);
  }
  return level;
}
