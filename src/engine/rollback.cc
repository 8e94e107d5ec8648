// The list of files comes from the log on disk, not from memory: it is the
// one record that survives whatever happened during the run. Only complete
// record lines are acted on; a damaged line could otherwise name some other
// file (its head, cut at a NUL byte or at the reader's piece size).
#include "engine/rollback.h"

#include <cstdio>
#include <string>

#include "engine/install_log.h"
#include "os2/files.h"
#include "os2/window.h"
#include "payload/install_script.h"
#include "shared/state.h"
#include "shared/fixed_paths.h"

void RollBackFiles() {
  LogClosed = 1;
  std::FILE* log = Os2Fopen(InstallLogPath, "rbe");
  if (!log) return;
  ForEachSectionRecord(log, InstallScript.ProductName, InstallScript.ProductVersion,
                       [](const LogLine& line) {
                         if (line.text.find("<FileInst>") == std::string_view::npos) return;
                         size_t comma = line.text.find(',');
                         if (comma == std::string_view::npos || !line.whole) return;
                         std::string_view name = line.text.substr(comma + 1);
                         for (int i = 0; i < 2; ++i)
                           if (!name.empty() && (name.back() == '\r' || name.back() == '\n'))
                             name.remove_suffix(1);
                         if (name.find('\0') != std::string_view::npos) return;
                         DosDelete(std::string(name).c_str());
                         --FilesDone;
                         WinSendMsg(CurrentPageWindow, UM_PROGRESS, 0, 0);
                       });
  std::fclose(log);
}
