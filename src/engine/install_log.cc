// The log is append-only history shared with the product's uninstall tool,
// so we only ever add whole records and flush each one: a run that dies
// leaves a section without an end, never a torn record.
#include "engine/install_log.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "os2/files.h"
#include "payload/install_script.h"
#include "payload/variables.h"
#include "shared/fixed_paths.h"

std::FILE* InstallLogStream = nullptr;
int LogClosed = 0;

int OpenLog() {
  // "e": the descriptor must not leak into the setup command's session.
  InstallLogStream = Os2Fopen(InstallLogPath, "abe");
  if (!InstallLogStream) return 1;
  LogRecord("[%s]\r\n<Version>,%s\r\n<Start>\r\n", InstallScript.ProductName.c_str(),
            InstallScript.ProductVersion.c_str());
  return 0;
}

namespace {
size_t LineBreaks(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += c == '\r' || c == '\n';
  return n;
}
}  // namespace

bool LogRecord(const char* format, ...) {
  if (!InstallLogStream) return true;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (size < 0) {
    va_end(again);
    return false;
  }
  std::vector<char> text(size_t(size) + 1);
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  // Every line break must come from the format itself: the rollback and the
  // uninstall tool read the log line by line, so a break inside a value
  // would start a record nobody wrote.
  const std::string_view record(text.data(), size_t(size));
  if (LineBreaks(record) != LineBreaks(format)) return false;
  std::fwrite(record.data(), 1, record.size(), InstallLogStream);
  std::fflush(InstallLogStream);
  return true;
}

static void CloseLog() {
  std::fclose(InstallLogStream);
  InstallLogStream = nullptr;
}

void EndLogSection() {
  if (LogClosed || !InstallLogStream) return;
  LogRecord("<End>\r\n");
  CloseLog();
}

void EndLogSectionRemoved() {
  if (!InstallLogStream) return;
  LogRecord("<Removed>\r\n<End>\r\n");
  CloseLog();
}

std::string BaseDirectory() {
  const char* value = VariableValue("%INSTALLPATH%");
  return value ? value : "";
}

std::string RecordPath(std::string_view name) {
  if (name.size() > 1 && name[1] == ':') return std::string(name);
  std::string base = BaseDirectory();
  if (base.empty() || base.back() != '\\') base += '\\';
  return base.append(name);
}

namespace {

// Reads the log in pieces the way a fixed 8196-byte line buffer would, but
// keeps every byte (NULs included) and knows whether a piece is a whole line.
class LogLineReader {
 public:
  explicit LogLineReader(std::FILE* f) : file_(f) {}

  bool Next(LogLine& line) {
    constexpr size_t kPiece = 8195;
    piece_.clear();
    bool startsLine = atLineStart_;
    bool endsLine = false;
    while (piece_.size() < kPiece) {
      if (pos_ == buffer_.size() && !Fill()) {
        endsLine = !piece_.empty();
        break;
      }
      char c = buffer_[pos_++];
      piece_ += c;
      if (c == '\n') {
        endsLine = true;
        break;
      }
    }
    if (piece_.empty()) return false;
    atLineStart_ = endsLine;
    line.text = piece_;
    line.whole = startsLine && endsLine;
    return true;
  }

  bool AtEnd() {
    return pos_ == buffer_.size() && !Fill();
  }

 private:
  bool Fill() {
    buffer_.resize(65536);
    size_t n = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    buffer_.resize(n);
    pos_ = 0;
    return n > 0;
  }

  std::FILE* file_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  std::string piece_;
  bool atLineStart_ = true;
};

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

long FindCurrentSection(std::FILE* log, std::string_view product, std::string_view version) {
  std::rewind(log);
  LogLineReader reader(log);
  LogLine line;
  long count = 0;
  long found = -1;
  while (reader.Next(line)) {
    ++count;
    if (line.text.empty() || line.text[0] != '[' || !Contains(line.text, product)) continue;
    if (reader.AtEnd() || !reader.Next(line)) break;
    ++count;
    if (Contains(line.text, "<Version>") && Contains(line.text, version)) found = count;
  }
  return found;
}

bool ForEachSectionRecord(std::FILE* log, std::string_view product, std::string_view version,
                          const std::function<void(const LogLine&)>& record) {
  long skip = FindCurrentSection(log, product, version);
  if (skip < 0) return false;
  std::rewind(log);
  LogLineReader reader(log);
  LogLine line;
  for (long i = 0; i < skip; ++i)
    if (!reader.Next(line)) return true;
  while (reader.Next(line)) {
    record(line);
    if (Contains(line.text, "<End>")) break;
  }
  return true;
}
