// Sample machines. The level files carry only what the installer reads (the
// record offset, the version byte and the level text) around a plausible
// frame; everything else in them is zero.
#include "pack/machine_writer.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// Builds an eight-byte level string: "XR0", the version's high nibble added to '0', the fix pack
// modulo 1000 in three digits, then a NUL; version 0x45 with fix pack 7 gives "XR04007" and a NUL.
std::string LevelText(uint8_t version, int fixPak) {
  char text[16];
  std::snprintf(text, sizeof text, "XR0%c%03d", '0' + ((version >> 4) & 0xF), fixPak % 1000);
  return std::string(text, 7) + '\0';
}

// Lays out a zeroed header of kLevelRecordOffset bytes, marked with two 0xFF bytes and "SYSLEVEL",
// with the record offset little-endian at bytes 33..36, followed by a 128-byte record at that
// offset.
std::string LevelFileBytes(uint8_t version, const std::string& levelText, uint32_t recordOffset) {
  std::string header(kLevelRecordOffset, '\0');
  header[0] = header[1] = '\xFF';
  header.replace(2, 8, "SYSLEVEL");
  for (int i = 0; i < 4; ++i) header[33 + i] = static_cast<char>(recordOffset >> (8 * i));
  std::string file = header;
  // An offset past the header is reached by zero padding; the record then replaces everything from
  // the offset on, so the file ends with it.
  if (recordOffset > file.size()) file.resize(recordOffset, '\0');
  std::string record(128, '\0');
  record[0] = '\x01';
  // Record byte 3 holds the version and bytes 7..14 the level text, padded with NULs or cut to
  // exactly 8 bytes.
  record[3] = static_cast<char>(version);
  record.replace(7, 8, (levelText + std::string(8, '\0')).substr(0, 8));
  // Bytes 15..32 hold an 18-character description.
  record.replace(15, 18, "Quivox sample OS/2");
  file.replace(recordOffset, std::string::npos, record);
  return file;
}

// Accepts "0x" plus hex up to 0xFF taken as is, or one major digit optionally followed by '.' and
// digits, giving major * 16 + the first minor digit: "4.5" gives 0x45, and "4.52" also gives 0x45
// since later digits are only checked.
bool ParseOs2Version(const std::string& text, uint8_t& version) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    unsigned long v = 0;
    try { v = std::stoul(text.substr(2), nullptr, 16); } catch (...) { return false; }
    if (v > 0xFF) return false;
    version = static_cast<uint8_t>(v);
    return true;
  }
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  const int major = text[0] - '0';
  int minor = 0;
  if (text.size() > 1) {
    if (text[1] != '.' || text.size() < 3 || !std::isdigit(static_cast<unsigned char>(text[2])))
      return false;
    minor = text[2] - '0';
    for (size_t i = 3; i < text.size(); ++i)
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  version = static_cast<uint8_t>(major * 16 + minor);
  return true;
}

namespace {
// A folder that cannot be made shows up as a failed flush, as the open then fails and the stream
// stays in error.
bool Write(const fs::path& path, const std::string& bytes, std::string& error) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

// Every %B is replaced by the boot drive letter before writing; lines end in CR LF.
const char kConfigSys[] =
    "IFS=%B:\\OS2\\HPFS.IFS /CACHE:2048 /CRECL:4 /AUTOCHECK:%B\r\n"
    "PROTSHELL=%B:\\OS2\\PMSHELL.EXE\r\n"
    "SET USER_INI=%B:\\OS2\\OS2.INI\r\n"
    "SET SYSTEM_INI=%B:\\OS2\\OS2SYS.INI\r\n"
    "SET OS2_SHELL=%B:\\OS2\\CMD.EXE\r\n"
    "SET RUNWORKPLACE=%B:\\OS2\\PMSHELL.EXE\r\n"
    "LIBPATH=.;%B:\\OS2\\DLL;%B:\\OS2\\MDOS;%B:\\;\r\n"
    "SET PATH=%B:\\OS2;%B:\\OS2\\SYSTEM;%B:\\OS2\\INSTALL;%B:\\;\r\n"
    "SET DPATH=%B:\\OS2;%B:\\OS2\\SYSTEM;%B:\\OS2\\INSTALL;%B:\\;\r\n"
    "SET HELP=%B:\\OS2\\HELP;\r\n"
    "BASEDEV=IBMKBD.SYS\r\n"
    "DEVICE=%B:\\OS2\\BOOT\\TESTCFG.SYS\r\n";
}  // namespace

bool WriteSampleMachine(const std::string& dir, const SampleMachine& m, std::string& error) {
  // The drive letter is taken in either case; anything but A..Z is refused.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(m.bootDrive)));
  if (letter < 'A' || letter > 'Z') {
    error = "bad boot drive letter";
    return false;
  }
  // Files live under a lowercase folder named after the drive, e.g. boot drive 'C' uses dir/c.
  const std::string driveName(1, static_cast<char>(std::tolower(letter)));
  const fs::path drive = fs::path(dir) / driveName;
  std::error_code ec;
  // All folders are made up front so every file below has its parent.
  for (const char* folder : {"OS2/INSTALL", "OS2/DLL", "OS2/BOOT", "OS2/SYSTEM", "OS2/HELP",
                             "OS2/DRIVERS", "OS2/MDOS/WINOS2", "PSFONTS", "DESKTOP"}) {
    fs::create_directories(drive / folder, ec);
    if (ec) {
      error = "cannot create " + (drive / folder).string() + ": " + ec.message();
      return false;
    }
  }
  // SYSLEVEL.OS2 carries fixPak and is written only when systemLevelFile is set.
  if (m.systemLevelFile &&
      !Write(drive / "OS2/INSTALL/SYSLEVEL.OS2",
             LevelFileBytes(m.version, LevelText(m.version, m.fixPak)), error))
    return false;
  // SYSLEVEL.FPK is written only when fixPakFileLevel is 0 or more.
  if (m.fixPakFileLevel >= 0 &&
      !Write(drive / "OS2/INSTALL/SYSLEVEL.FPK",
             LevelFileBytes(m.version, LevelText(m.version, m.fixPakFileLevel)), error))
    return false;
  // The driver file is written only when productInstalled is set.
  if (m.productInstalled &&
      !Write(drive / "OS2/DRIVERS/ZOVA/GRAPHICS.BPD", "sample presentation driver\n", error))
    return false;
  std::string config = kConfigSys;
  // Each %B becomes the single letter; the search restarts from the beginning after each
  // replacement.
  for (size_t at; (at = config.find("%B")) != std::string::npos;) config.replace(at, 2, 1, letter);
  if (!Write(drive / "CONFIG.SYS", config, error)) return false;

  // machine.ini maps the letter to its lowercase folder and names the boot drive, e.g. "C = c" and
  // "boot = C".
  std::string ini = "; sample OS/2 machine written by quivox-pack machine\n[drives]\n";
  ini += std::string(1, letter) + " = " + driveName + "\nboot = " + letter + "\n";
  // The free-space section appears only when freeMb is not negative.
  if (m.freeMb >= 0) ini += "[free-space]\n" + std::string(1, letter) + " = " + std::to_string(m.freeMb) + "\n";
  if (!m.loadedModules.empty()) {
    ini += "[modules]\nloaded = ";
    // Modules are joined with ", " on one "loaded" line.
    for (size_t i = 0; i < m.loadedModules.size(); ++i) ini += (i ? ", " : "") + m.loadedModules[i];
    ini += "\n";
  }
  // The ftp section appears only when ftp is not empty.
  if (!m.ftp.empty()) ini += "[ftp]\navailable = " + m.ftp + "\n";
  return Write(fs::path(dir) / "machine.ini", ini, error);
}
