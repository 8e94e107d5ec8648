// Sample OS/2 machines for demos and tests: a machine.ini, a boot drive folder
// with level files, CONFIG.SYS and the usual folders.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kLevelRecordOffset = 37;

// Level text of a level file: "XR0" + major digit + three FixPak digits and a
// reserved NUL, so the FixPak number stands from the fifth character on.
std::string LevelText(uint8_t version, int fixPak);
// A whole level file: 37-byte header whose bytes 33-36 give the data record's
// offset (little-endian), then the 128-byte record with the version byte at
// +3 and the 8-byte level text at +7.
std::string LevelFileBytes(uint8_t version, const std::string& levelText,
                           uint32_t recordOffset = kLevelRecordOffset);

struct SampleMachine {
  char bootDrive = 'C';
  bool systemLevelFile = true;     // OS2\INSTALL\SYSLEVEL.OS2
  uint8_t version = 0x40;          // 0x30 Warp 3, 0x40 Warp 4, 0x45 ...
  int fixPak = 5;
  int fixPakFileLevel = -1;        // OS2\INSTALL\SYSLEVEL.FPK when >= 0
  int64_t freeMb = -1;             // [free-space] override when >= 0
  bool productInstalled = false;   // OS2\DRIVERS\ZOVA\GRAPHICS.BPD present
  std::vector<std::string> loadedModules;
  std::string ftp;                 // [ftp] available when not empty
};

// Writes dir/machine.ini and the boot drive folder dir/<letter>. False with
// a message when something cannot be written.
bool WriteSampleMachine(const std::string& dir, const SampleMachine& machine, std::string& error);
// "3" -> 0x30, "4" -> 0x40, "4.5" -> 0x45, "2.11" -> 0x21; also "0x40".
bool ParseOs2Version(const std::string& text, uint8_t& version);
