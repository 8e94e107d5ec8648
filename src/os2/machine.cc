// The machine description: a small INI file, read once per process.
//
// Typos must not pass silently: a key we do not know in a section we own is an
// error, and so is a drive folder that does not exist. Sections we do not know
// are kept verbatim for subsystems that add their own settings later.
#include "os2/machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "os2/bounded_read.h"
#include "os2/core_state.h"

namespace {

// Only spaces and tabs count as blanks.
std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// ASCII letters only, without regard to the locale.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A ';' or '#' starts a comment at the line's start or after a blank, so that
// host paths such as "/srv/a#b" survive.
std::string StripComment(const std::string& line) {
  // "d = /srv/a#b ; old" keeps "d = /srv/a#b ", since the '#' follows a letter and the ';' follows
  // a blank.
  for (size_t i = 0; i < line.size(); ++i) {
    if ((line[i] == ';' || line[i] == '#') && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
      return line.substr(0, i);
  }
  return line;
}

// A relative value is taken from base, the machine file's own folder, not from the working
// directory. Normalising works on the text only, without touching the disk, and trailing slashes
// go except for "/": "../drives/c/" under "/home/u/m" gives "/home/u/drives/c".
std::string Absolute(const std::string& base, const std::string& value) {
  std::filesystem::path p(value);
  if (p.is_relative()) p = std::filesystem::path(base) / p;
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool IsDir(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a folder counts as a folder.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "c", "C" or "C:" -> 'C'; 0 otherwise.
char DriveLetter(const std::string& text) {
  std::string t = Trim(text);
  if (t.size() == 2 && t[1] == ':') t.pop_back();
  if (t.size() != 1) return 0;
  char c = t[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return (c >= 'A' && c <= 'Z') ? c : 0;
}

bool ParseMegabytes(const std::string& text, uint64_t& out) {
  // At most 12 digits, so the running value cannot overflow 64 bits; signs, blanks and an empty
  // value are refused.
  if (text.empty() || text.size() > 12) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  // Reported through 32-bit allocation units of one megabyte at most.
  if (v > 0xFFFFFFFFull) return false;
  out = v;
  return true;
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  // Running to text.size() inclusive takes the last item too; empty items are dropped, so "a, ,b,"
  // gives "a" and "b".
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string item = Trim(std::string_view(text).substr(start, comma - start));
    if (!item.empty()) items.push_back(item);
    start = comma + 1;
  }
  return items;
}

// A description is a few lines; far more is not one (or never ends).
constexpr size_t kLargestMachineFile = 1 << 20;

// Keys in these sections are checked and may not repeat; any other section is only stored.
const std::set<std::string> kKnownSections = {"drives", "free-space", "modules",
                                              "ftp", "pci", "programs"};

}  // namespace

bool LoadMachineFile(const std::string& path, Machine& out, std::string& error) {
  Machine m;
  std::error_code cwdError;
  std::string absFile = Absolute(std::filesystem::current_path(cwdError).string(), path);
  m.sourceFile = absFile;
  std::string base = std::filesystem::path(absFile).parent_path().string();
  auto fail = [&](int line, const std::string& what) {
    error = path + ":" + std::to_string(line) + ": " + what;
    return false;
  };

  std::string bytes, readError;
  const BoundedRead read = ReadBoundedFile(path, kLargestMachineFile, bytes, readError);
  if (read == BoundedRead::kUnreadable) return fail(0, "cannot read the file: " + readError);
  if (read != BoundedRead::kRead)
    return fail(0, BoundedReadMessage(read, readError, kLargestMachineFile));
  std::istringstream in(bytes);

  std::string section;
  int sectionLine = 0, drivesLine = 0, bootLine = 0, lineNo = 0;
  char boot = 0;
  std::map<char, int> freeSpaceLines;
  std::string raw;
  while (std::getline(in, raw)) {
    ++lineNo;
    // Lines ended by CRLF are read like LF ones.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (raw.find('\0') != std::string::npos) return fail(lineNo, "NUL byte in line");
    std::string line = Trim(StripComment(raw));
    if (line.empty()) continue;
    if (line[0] == '[') {
      if (line.back() != ']') return fail(lineNo, "bad section heading '" + ShownText(line) + "'");
      section = Lower(Trim(std::string_view(line).substr(1, line.size() - 2)));
      if (section.empty()) return fail(lineNo, "empty section name");
      sectionLine = lineNo;
      // The first [drives] heading is where errors about missing drives or a missing boot drive
      // are reported.
      if (section == "drives" && drivesLine == 0) drivesLine = lineNo;
      // Creates the section even when it stays empty; a heading that repeats adds to the same
      // section.
      m.sections[section];
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) return fail(lineNo, "expected 'key = value': '" + ShownText(line) + "'");
    if (section.empty()) return fail(lineNo, "setting outside a section");
    std::string key = Lower(Trim(std::string_view(line).substr(0, eq)));
    std::string value = Trim(std::string_view(line).substr(eq + 1));
    if (key.empty()) return fail(lineNo, "missing key before '='");
    bool known = kKnownSections.count(section) != 0;
    auto& keys = m.sections[section];
    // In an unknown section a repeated key simply replaces the earlier value.
    if (known && keys.count(key))
      return fail(lineNo, "duplicate key '" + ShownText(key) + "' in [" + ShownText(section) + "]");
    // The raw value is stored before it is checked, also in known sections.
    keys[key] = value;
    if (!known) continue;

    auto unknownKey = [&] {
      return fail(lineNo, "unknown key '" + ShownText(key) + "' in [" + ShownText(section) + "]");
    };
    if (section == "drives") {
      if (key == "boot") {
        boot = DriveLetter(value);
        if (!boot) return fail(lineNo, "bad boot drive '" + ShownText(value) + "'");
        bootLine = lineNo;
        continue;
      }
      char letter = DriveLetter(key);
      // DriveLetter would accept "c:", but a key has to be the bare letter.
      if (!letter || key.size() != 1) return fail(lineNo, "unknown drive letter '" + ShownText(key) + "'");
      if (value.empty()) return fail(lineNo, "no folder for drive " + std::string(1, letter) + ":");
      std::string folder = Absolute(base, value);
      // A drive's folder must already exist when the file is read.
      if (!IsDir(folder))
        return fail(lineNo, "folder of drive " + std::string(1, letter) + ": does not exist: " + ShownText(folder));
      m.drives[letter] = folder;
    } else if (section == "free-space") {
      char letter = DriveLetter(key);
      if (!letter || key.size() != 1) return fail(lineNo, "unknown drive letter '" + ShownText(key) + "'");
      uint64_t mb = 0;
      if (!ParseMegabytes(value, mb)) return fail(lineNo, "bad number '" + ShownText(value) + "'");
      m.freeSpaceMb[letter] = mb;
      // The line is remembered because the drive may be defined in a [drives] section further
      // down; the check runs once the whole file is read.
      freeSpaceLines[letter] = lineNo;
    } else if (section == "modules") {
      if (key != "loaded") return unknownKey();
      m.loadedModules = SplitList(value);
    } else if (section == "ftp") {
      if (key == "available") {
        std::string v = Lower(value);
        if (v == "yes") {
          m.ftpAvailable = true;
        } else if (v == "no") {
          m.ftpAvailable = false;
        } else if (v == "library-only") {
          m.ftpAvailable = true;
          // library-only marks FTP available and the entry missing at once.
          m.ftpEntryMissing = true;
        } else {
          return fail(lineNo, "bad value '" + ShownText(value) + "' (yes, no or library-only)");
        }
      } else if (key == "connect-to") {
        if (value.empty()) return fail(lineNo, "empty connect-to");
        m.ftpConnectTo = value;
      } else {
        return unknownKey();
      }
    } else if (section == "pci") {
      if (key != "source") return unknownKey();
      std::string v = Lower(value);
      // "sysfs" and "none" are taken without regard to case; any other value is a path that must
      // name an existing regular file.
      if (v == "sysfs" || v == "none") {
        m.pciSource = v;
      } else {
        if (value.empty()) return fail(lineNo, "empty pci source");
        std::string file = Absolute(base, value);
        struct stat st;
        if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
          return fail(lineNo, "device list does not exist: " + ShownText(file));
        m.pciSource = file;
      }
    } else if (section == "programs") {
      if (key != "command-processor") return unknownKey();
      if (value.empty()) return fail(lineNo, "empty command-processor");
      m.commandProcessor = Absolute(base, value);
    }
  }
  (void)sectionLine;

  // Without any [drives] heading the error points at the last line read.
  if (m.drives.empty()) return fail(drivesLine ? drivesLine : lineNo, "no drives");
  // No boot key means C:, reported against the [drives] heading if C: is not defined.
  if (!boot) {
    boot = 'C';
    bootLine = drivesLine;
  }
  if (!m.drives.count(boot))
    return fail(bootLine, "boot drive " + std::string(1, boot) + ": is not among the drives");
  m.bootDrive = boot;
  // A free-space drive must also appear among the drives.
  for (const auto& [letter, line] : freeSpaceLines)
    if (!m.drives.count(letter))
      return fail(line, "unknown drive letter '" + std::string(1, letter) + "'");
  out = std::move(m);
  return true;
}

std::string DefaultMachineFolder() {
  std::string data;
  // XDG_DATA_HOME counts only when it is absolute; otherwise HOME, and /tmp when neither is set.
  // With HOME=/home/u this gives "/home/u/.local/share/quivox/machine/c".
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    data = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    data = std::string(home) + "/.local/share";
  } else {
    data = "/tmp";
  }
  return data + "/quivox/machine/c";
}

namespace {

std::mutex gMachineMutex;
// The published machine; read without the mutex on the fast path.
std::atomic<const Machine*> gCurrent{nullptr};
// Every machine ever used stays alive, so a reference handed out by
// CurrentMachine() never dangles when a test switches machines.
std::vector<std::unique_ptr<Machine>>& AllMachines() {
  static std::vector<std::unique_ptr<Machine>> all;
  return all;
}

// Both callers hold gMachineMutex. The machine is owned by AllMachines before its pointer is
// published, and the release store pairs with the acquire loads in CurrentMachine, so a reader
// sees it fully built. The core state is then reset for its boot drive.
void Install(Machine machine) {
  AllMachines().push_back(std::make_unique<Machine>(std::move(machine)));
  const Machine* m = AllMachines().back().get();
  gCurrent.store(m, std::memory_order_release);
  ResetCoreStateFor(m->bootDrive);
}

}  // namespace

const Machine& CurrentMachine() {
  if (const Machine* m = gCurrent.load(std::memory_order_acquire)) return *m;
  std::lock_guard<std::mutex> lock(gMachineMutex);
  // Checked again under the lock, so that only one thread loads the description; a failure ends
  // the process with status 1.
  if (const Machine* m = gCurrent.load(std::memory_order_acquire)) return *m;
  Machine machine;
  const char* env = std::getenv("QUIVOX_MACHINE");
  if (env && *env) {
    std::string error;
    if (!LoadMachineFile(env, machine, error)) {
      std::fprintf(stderr, "quivox: machine description %s\n", error.c_str());
      std::exit(1);
    }
  } else {
    std::string folder = DefaultMachineFolder();
    std::error_code ec;
    // Errors go to ec and are judged by IsDir afterwards, so a folder that already exists passes.
    std::filesystem::create_directories(folder, ec);
    if (!IsDir(folder)) {
      std::fprintf(stderr, "quivox: machine description: cannot create drive folder %s: %s\n",
                   folder.c_str(), ec ? ec.message().c_str() : "not a folder");
      std::exit(1);
    }
    machine.drives['C'] = folder;
    machine.bootDrive = 'C';
  }
  Install(std::move(machine));
  return *gCurrent.load(std::memory_order_acquire);
}

void UseMachine(Machine machine) {
  std::lock_guard<std::mutex> lock(gMachineMutex);
  // References handed out before remain valid, because every earlier machine is kept.
  Install(std::move(machine));
}

const std::string* DriveFolder(char letter) {
  // Lower-case letters are accepted; the pointer goes into the current machine's map, and nullptr
  // means the drive is unknown.
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  const Machine& m = CurrentMachine();
  auto it = m.drives.find(letter);
  return it == m.drives.end() ? nullptr : &it->second;
}
