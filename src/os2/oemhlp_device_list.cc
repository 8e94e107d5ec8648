// PCI device list files: a simulated bus written by hand.
//
// Every number is hexadecimal, as lspci prints it, so a line can be copied
// from a real machine's listing. The parser is strict: a typo in a test bus
// would otherwise turn into a silently different machine.
#include <cctype>
#include <cstdio>
#include <set>
#include <tuple>

#include "os2/oemhlp.h"

#include "os2/bounded_read.h"

namespace {

// Runs of spaces and tabs count as one separator, and leading or trailing blanks produce no empty
// token. For example, "00:1f.3  8086:a348" gives two tokens.
std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// 1..maxDigits hexadecimal digits and nothing else.
bool Hex(std::string_view text, size_t maxDigits, ULONG& value) {
  // The digit limit bounds the value, so 8 digits always fit a 32-bit ULONG. Signs and "0x"
  // prefixes are rejected.
  if (text.empty() || text.size() > maxDigits) return false;
  value = 0;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                      : (std::tolower(c) - 'a' + 10));
  }
  return true;
}

// "A:B" or "A.B" (or "A.B.C" when three parts are allowed) of hex fields.
bool HexParts(std::string_view text, char separator, size_t parts, size_t maxDigits,
              ULONG* values, bool allowFewer = false) {
  // With two parts, "2.10" gives {2, 0x10}, while "2.10.3" fails because the last part still holds
  // a separator. With allowFewer, "06.00" for three parts fills only the first two fields, and the
  // third keeps the caller's value.
  for (size_t i = 0; i < parts; ++i) {
    size_t end = text.find(separator);
    bool last = i + 1 == parts || end == std::string_view::npos;
    if (last && end != std::string_view::npos) return false;
    if (!Hex(last ? text : text.substr(0, end), maxDigits, values[i])) return false;
    if (last) return i + 1 == parts || allowFewer;
    text.remove_prefix(end + 1);
  }
  return false;
}

// Bytes are stored little-endian, the order in which ReadBusConfig reassembles them.
void PutDword(PciFunctionSpace& f, size_t offset, ULONG value) {
  for (int i = 0; i < 4; ++i) f.config[offset + i] = static_cast<UCHAR>(value >> (8 * i));
}

struct Parser {
  Parser(const std::string& f, PciBus& b, std::string& e) : fileName(f), bus(b), error(e) {}
  const std::string& fileName;
  PciBus& bus;
  std::string& error;
  int line = 0;
  std::set<std::string> settingsSeen;
  // Slot -1 marks that a device has some function listed, and slot 8 marks a "*" device. Function
  // uses both to reject overlaps.
  std::set<std::tuple<int, int, int>> taken;   // function 8 = all functions

  bool Fail(const std::string& what) {
    error = fileName + ":" + std::to_string(line) + ": " + what;
    return false;
  }

  bool Setting(const std::vector<std::string_view>& t) {
    std::string key(t[0]);
    if (key != "bios" && key != "last-bus" && key != "mechanism")
      return Fail("unknown setting \"" + key + "\" (a function line starts with BUS:DEVICE.FUNCTION)");
    if (t.size() != 2) return Fail("\"" + key + "\" takes one value");
    // Each setting may appear once. "bios none" clears biosPresent and keeps the default version
    // numbers.
    if (!settingsSeen.insert(key).second) return Fail("\"" + key + "\" is given twice");
    ULONG v[2];
    if (key == "bios") {
      if (t[1] == "none") {
        bus.biosPresent = false;
        return true;
      }
      if (!HexParts(t[1], '.', 2, 2, v)) return Fail("bios wants MAJOR.MINOR in hex (2.10) or none");
      bus.versionMajor = static_cast<UCHAR>(v[0]);
      bus.versionMinor = static_cast<UCHAR>(v[1]);
    } else if (key == "last-bus") {
      // An explicit last-bus replaces the highest listed bus that LastBusOf would otherwise
      // report.
      if (!Hex(t[1], 2, v[0])) return Fail("last-bus wants a bus number 00-ff");
      bus.lastBus = static_cast<int>(v[0]);
    } else {
      if (!Hex(t[1], 2, v[0])) return Fail("mechanism wants a byte 00-ff");
      bus.mechanism = static_cast<UCHAR>(v[0]);
    }
    return true;
  }

  bool Function(const std::vector<std::string_view>& t) {
    PciFunctionSpace f;
    std::string_view where = t[0];
    size_t colon = where.find(':'), dot = where.find('.');
    ULONG busNo, device, function = 0;
    // "00:1f.3" parses as bus 0, device 0x1f, function 3. The check dot < colon rejects forms like
    // "0.1:2", and device numbers above 0x1f are refused.
    if (colon == std::string_view::npos || dot == std::string_view::npos || dot < colon ||
        !Hex(where.substr(0, colon), 2, busNo) ||
        !Hex(where.substr(colon + 1, dot - colon - 1), 2, device) || device > 0x1F)
      return Fail("bad location \"" + std::string(where) + "\" (want BUS:DEVICE.FUNCTION, device 00-1f)");
    std::string_view fn = where.substr(dot + 1);
    f.allFunctions = fn == "*";
    if (!f.allFunctions && (!Hex(fn, 1, function) || function > 7))
      return Fail("bad function \"" + std::string(fn) + "\" (want 0-7 or *)");
    f.bus = static_cast<UCHAR>(busNo);
    f.device = static_cast<UCHAR>(device);
    f.function = static_cast<UCHAR>(function);

    // Eighteen tokens are the location, "header" and 16 dwords. Dword i lands at offset 4 * i,
    // filling the 64-byte header.
    if (t.size() >= 2 && t[1] == "header") {
      if (t.size() != 18) return Fail("header wants exactly 16 dwords");
      for (size_t i = 0; i < 16; ++i) {
        ULONG dword;
        if (!Hex(t[2 + i], 8, dword)) return Fail("bad header dword \"" + std::string(t[2 + i]) + "\"");
        PutDword(f, i * 4, dword);
      }
    } else {
      if (t.size() != 4)
        return Fail("a function wants VENDOR:DEVICE CLASS COMMAND (or header and 16 dwords)");
      ULONG ids[2], cls[3] = {0, 0, 0}, command;
      if (!HexParts(t[1], ':', 2, 4, ids)) return Fail("bad ids \"" + std::string(t[1]) + "\" (want VENDOR:DEVICE)");
      // The find('.') test rejects a bare "0c", which allowFewer alone would accept as a one-part
      // class.
      if (!HexParts(t[2], '.', 3, 2, cls, true) || t[2].find('.') == std::string_view::npos)
        return Fail("bad class \"" + std::string(t[2]) + "\" (want BASE.SUB or BASE.SUB.INTERFACE)");
      if (!Hex(t[3], 4, command)) return Fail("bad command word \"" + std::string(t[3]) + "\"");
      // For "8086:a348 0c.03.30 0006", dword 0 is 0xa3488086, dword 4 is 0x00000006 (status zero)
      // and dword 8 is 0x0c033000 (revision zero).
      PutDword(f, 0, ids[1] << 16 | ids[0]);
      PutDword(f, 4, command);
      PutDword(f, 8, cls[0] << 24 | cls[1] << 16 | cls[2] << 8);
    }

    // One answer per function number: a "*" device owns all eight.
    const int slot = f.allFunctions ? 8 : f.function;
    // Each overlap fails. "00:02.*" after "00:02.0" finds slot -1 taken, "00:02.1" after "00:02.*"
    // finds slot 8, and a repeated "00:02.0" finds its own slot.
    if (taken.count({f.bus, f.device, 8}) || (f.allFunctions && taken.count({f.bus, f.device, -1})) ||
        taken.count({f.bus, f.device, slot}))
      return Fail("function " + std::string(where) + " is already listed");
    taken.insert({f.bus, f.device, slot});
    taken.insert({f.bus, f.device, -1});
    bus.functions.push_back(f);
    return true;
  }

  bool Line(std::string_view text) {
    // A "#" or ";" anywhere starts a comment, so no value can contain either character.
    size_t comment = text.find_first_of("#;");
    if (comment != std::string_view::npos) text = text.substr(0, comment);
    std::vector<std::string_view> t = Tokens(text);
    if (t.empty()) return true;
    // "bios" starts with a hex digit but has no colon, so it still reaches Setting. Only a token
    // like "00:1f.3" is treated as a function.
    if (!t[0].empty() && std::isxdigit(static_cast<unsigned char>(t[0][0])) &&
        t[0].find(':') != std::string_view::npos)
      return Function(t);
    return Setting(t);
  }
};

}  // namespace

bool ParsePciDeviceList(std::string_view text, const std::string& fileName, PciBus& out,
                        std::string& error) {
  // Lines are applied as they are read, so after a failure out holds every line before the bad
  // one.
  out = PciBus{};
  Parser parser(fileName, out, error);
  while (!text.empty()) {
    ++parser.line;
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // CRLF line ends are accepted, and a last line without a newline is still parsed.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\0') != std::string_view::npos) return parser.Fail("NUL byte in line");
    if (!parser.Line(line)) return false;
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return true;
}

bool LoadPciDeviceList(const std::string& path, PciBus& out, std::string& error) {
  // A bus of 256 x 32 x 8 functions fits in far less; an endless file does not.
  constexpr size_t kLargestDeviceList = 4 << 20;
  std::string text, readError;
  const BoundedRead read = ReadBoundedFile(path, kLargestDeviceList, text, readError);
  if (read != BoundedRead::kRead) {
    error = path + ": " + BoundedReadMessage(read, readError, kLargestDeviceList);
    return false;
  }
  return ParsePciDeviceList(text, path, out, error);
}
