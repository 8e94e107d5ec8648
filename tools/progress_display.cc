// Rate and time left come from the input bytes read so far: the writer's
// speed per input byte is what stays roughly steady across a package.
#include "progress_display.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "pack/ace_writer.h"

namespace {
std::string Megabytes(uint64_t bytes) {
  char text[32];
  // Decimal megabytes with one digit: 2,500,000 bytes gives "2.5 MB".
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

std::string Clock(double seconds) {
  // Rounds to whole seconds, then prints minutes and seconds: 125.6 s becomes 126 and shows as
  // "2:06". Minutes are never folded into hours.
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}
}  // namespace

uint64_t InputBytes(const std::vector<AceEntryInput>& entries) {
  uint64_t total = 0;
  for (const AceEntryInput& e : entries) {
    // Directories add nothing and in-memory data adds its own size. A host file whose stat fails
    // is left out of the total without any message.
    if (e.directory) continue;
    if (e.useData) {
      total += e.data.size();
    } else {
      struct stat st {};
      if (stat(e.hostPath.c_str(), &st) == 0) total += static_cast<uint64_t>(st.st_size);
    }
  }
  return total;
}

ProgressDisplay::ProgressDisplay(std::string command, bool quiet)
    : command_(std::move(command)), quiet_(quiet), terminal_(isatty(STDERR_FILENO) == 1) {}

void ProgressDisplay::Begin(const std::string& label, uint64_t filesTotal, uint64_t bytesTotal) {
  label_ = label;
  filesTotal_ = filesTotal;
  bytesTotal_ = bytesTotal;
  drawn_ = false;
  // Restarting the clock makes the rate and time left cover only this job, and clearing drawn_
  // lets its first update draw at once.
  start_ = std::chrono::steady_clock::now();
  lastDraw_ = start_;
}

ProgressCallback ProgressDisplay::Callback() {
  // With --quiet the writer gets no callback at all; otherwise the lambda holds this, so the
  // display must outlive the writer's use of it.
  if (quiet_) return nullptr;
  return [this](const Progress& p) { Show(p); };
}

void ProgressDisplay::Show(const Progress& p) {
  // The writer reports 0 for a total it does not know, so the total given to Begin is used
  // instead.
  const uint64_t filesTotal = p.filesTotal ? p.filesTotal : filesTotal_;
  const uint64_t bytesTotal = p.bytesTotal ? p.bytesTotal : bytesTotal_;
  const auto now = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // The final file is always drawn, even inside the throttle window, so the line ends on the full
  // count.
  const bool last = filesTotal && p.filesDone >= filesTotal;
  if (!terminal_) {
    std::fprintf(stderr, "%s: %s: [%llu/%llu] %.*s\n", command_.c_str(), label_.c_str(),
                 static_cast<unsigned long long>(p.filesDone),
                 static_cast<unsigned long long>(filesTotal), static_cast<int>(p.entry.size()),
                 p.entry.data());
    return;
  }
  // A redraw costs a write to the terminal; ten a second is plenty.
  if (drawn_ && !last && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  drawn_ = true;
  std::string line = label_ + ": " + std::to_string(p.filesDone) + "/" + std::to_string(filesTotal) +
                     " files, " + Megabytes(p.bytesDone) + " of " + Megabytes(bytesTotal);
  // No rate is shown for the first 0.2 s. Time left is the remaining bytes divided by the rate: 50
  // MB in 10 s is 5 MB/s, so 50 MB still to go gives "0:10 left".
  if (seconds > 0.2 && p.bytesDone > 0) {
    const double rate = static_cast<double>(p.bytesDone) / seconds;
    line += ", " + Megabytes(static_cast<uint64_t>(rate)) + "/s";
    if (bytesTotal > p.bytesDone)
      line += ", " + Clock(static_cast<double>(bytesTotal - p.bytesDone) / rate) + " left";
  }
  // \r goes back to the start of the line and ESC[K clears the rest, so a shorter line leaves no
  // old characters behind.
  std::fprintf(stderr, "\r\033[K%s", line.c_str());
  std::fflush(stderr);
}

void ProgressDisplay::End() {
  // A newline is written only after an in-place line was drawn, so the next output starts on a
  // fresh line.
  if (terminal_ && drawn_ && !quiet_) std::fprintf(stderr, "\n");
  drawn_ = false;
}
