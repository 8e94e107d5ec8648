// The run owns the log and the extraction until it hands over with its
// synchronous UM_INSTALLDONE; everything it shares with the wizard thread is
// read or written only around the synchronous sends that keep the two
// threads apart in time.
#include "engine/install_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/config_sys.h"
#include "engine/file_placement.h"
#include "engine/install_log.h"
#include "engine/setup_command.h"
#include "os2/files.h"
#include "os2/install_lock.h"
#include "os2/temp_files.h"
#include "os2/window.h"
#include "payload/install_script.h"
#include "payload/package_access.h"
#include "payload/variables.h"
#include "shared/messages.h"
#include "shared/state.h"
#include "shared/fixed_paths.h"

int ActivateDriver = 1;

namespace {

constexpr ULONG kHintControl = 358;

std::string Expand(const char* text) {
  char* expanded = ExpandVariables(text);
  if (!expanded) return text;
  std::string out(expanded);
  delete[] expanded;
  return out;
}

void CreateBaseDirectory() {
  std::string base = BaseDirectory();
  if (base.size() > 3) {
    for (size_t i = 3; i < base.size(); ++i) {
      if (base[i] != '\\') continue;
      std::string parent = base.substr(0, i);
      if (DosCreateDir(parent.c_str()) == NO_ERROR) LogRecord("<NewDir>,%s\r\n", parent.c_str());
    }
  }
  if (DosCreateDir(base.c_str()) == NO_ERROR) LogRecord("<NewDir>,%s\r\n", base.c_str());
}

void EnterBaseDirectory() {
  std::string base = BaseDirectory();
  if (!base.empty() && base[0] >= 'a' && base[0] <= 'z') {
    base[0] = static_cast<char>(base[0] - 'a' + 'A');
    SetVariable("%INSTALLPATH%", base.c_str());
  }
  if (base.size() > 2 && base[1] == ':' && base[2] == '\\')
    DosSetDefaultDisk(static_cast<ULONG>(base[0] - 64));
  DosSetCurrentDir(base.c_str());
}

void ShowRunEnd(const char* text) {
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, InstallScript.WindowTitle.c_str(), 0,
                MB_OK | MB_ERROR | MB_SYSTEMMODAL | MB_MOVEABLE);
}

void EnterDiskDirectory() {
  std::string disk = Expand("%USERPATH%\\disk");
  if (disk.size() > 1 && disk[1] == ':') {
    char letter = disk[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    DosSetDefaultDisk(static_cast<ULONG>(letter - 64));
  }
  DosSetCurrentDir(disk.c_str());
}

// Another installer on this machine holds the boot drive: this run waits for
// it before it writes anything, telling the user why nothing moves. Exit
// during the wait reaches us through the progress message, as it does
// during the run. False when the user left while waiting.
bool WaitForOtherInstallations() {
  std::string why;
  bool told = false;
  while (TryLockBootDrive(&why) == InstallLock::kBusy) {
    if (!told) {
      WinSetDlgItemText(CurrentPageWindow, kHintControl,
                        "Another installation is running on this machine.  This one starts when "
                        "it has ended.");
      told = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    WinSendMsg(CurrentPageWindow, UM_PROGRESS, 0, 0);
    if (InstallState == RunState::Aborted) return false;
  }
  // A lock file that cannot be made (a read-only boot drive) leaves the run
  // to fail at its first write, with the message that belongs there.
  return true;
}

void RunSetupScript() {
  std::string arguments;
  if (!SetupCommandArguments(Expand("%USERPATH%"), arguments)) {
    ShowMessage(
        "Error %d while attempting to run SETUP.CMD! Please run \"setup qrx\" from the disk "
        "directory manually.",
        static_cast<int>(ERROR_INVALID_PARAMETER));
    return;
  }
  RunSetupCommand(arguments.c_str());
}

// Every selected package is decoded in memory before the run writes its
// first byte: a damaged installer must not leave half a product, a log
// section and CONFIG.SYS changes behind.
bool SelectedPackagesIntact() {
  int count = std::clamp(InstallScript.PackageCount, 0, kMaxPackages);
  for (int n = 0; n < count; ++n) {
    if (Packages[n].PackageSelected != 1) continue;
    LocatePackageArchive(n);
    if (!VerifyLocatedPackage()) return false;
  }
  return true;
}

}  // namespace

void RunInstallation() {
  HAB anchor = WinInitialize(0);
  HMQ queue = WinCreateMsgQueue(anchor, 0);
  InstallState = RunState::Running;

  if (!SelectedPackagesIntact()) {
    // Refused as the log failure is: the wizard's end of run would offer a
    // rollback, which would act on an earlier run's log section.
    ShowRunEnd("Error unpacking files, Installer may be corrupt!");
    EndProcess(1);
  }

  if (!WaitForOtherInstallations()) {
    // Nothing has been written: no section to end, nothing to roll back.
    ShowRunEnd("User aborted installation!");
    EndProcess(0);
  }

  if (OpenLog() != 0) {
    AbortWithError("Log file \"%s\" open failed! Installation aborted!", InstallLogPath);
    // Other threads are still running: leave without running exit handlers.
    EndProcess(1);
  }

  CreateBaseDirectory();
  EnterBaseDirectory();

  int count = InstallScript.PackageCount;
  if (count > kMaxPackages) count = kMaxPackages;
  if (count < 0) count = 0;
  int selected = 0;
  for (int n = 0; n < count; ++n)
    if (Packages[n].PackageSelected == 1) ++selected;

  if (selected == 0) {
    ShowMessage("No packages selected for installation!");
  } else {
    for (int n = 0; n < count; ++n) {
      if (Packages[n].PackageSelected != 1) continue;
      LocatePackageArchive(n);
      WinSetDlgItemText(CurrentPageWindow, kHintControl, "Press \"Exit Installation\" to Abort.");
      const ExtractionResult result = ExtractLocatedPackage(nullptr, OpenTargetFile);
      // A walk that ends early without a word (a damaged header reads as the
      // archive's end) is a damaged package, never a finished one.
      if (InstallState != RunState::Aborted && !result.failureReported && result.entries < FilesTotal) {
        AbortReason = 1;
        InstallState = RunState::Aborted;
      }
    }
  }

  if (AbortReason == 1)
    ShowRunEnd("Error unpacking files, Installer may be corrupt!");
  else if (InstallState == RunState::Aborted)
    ShowRunEnd("User aborted installation!");
  if (InstallState != RunState::Aborted) InstallState = RunState::Completed;

  DosCreateDir(Expand("%BOOTDRIVE%:\\OS2\\DRIVERS\\ZOVA\\CONFIG\\MODES").c_str());
  DosCreateDir(Expand("%BOOTDRIVE%:\\OS2\\DRIVERS\\ZOVA\\CONFIG\\OPTIONS").c_str());
  EnterDiskDirectory();
  // Without its copy CONFIG.SYS is not edited: the copy is the way back.
  const APIRET copied = DosCopy(ConfigSysPath, ConfigBackupPath, DCPY_EXISTING);
  ConfigBackupSaved =
      copied == NO_ERROR || copied == ERROR_FILE_NOT_FOUND || copied == ERROR_PATH_NOT_FOUND;
  if (ActivateDriver && InstallState == RunState::Completed) RunSetupScript();

  WinSendMsg(CurrentPageWindow, UM_INSTALLDONE, 0, 0);
  WinDestroyMsgQueue(queue);
  WinTerminate(anchor);
}

void ResetEngine() {
  if (InstallLogStream) std::fclose(InstallLogStream);
  InstallLogStream = nullptr;
  LogClosed = 0;
  OverwriteNewerAll = 0;
  ActivateDriver = 0;
  ResetConfigEditor();
}
