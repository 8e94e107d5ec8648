// The program's entry: the checks in their fixed order, then the wizard.
// Every refusal ends the process at once with its exit code.
#include "startup/startup.h"

#include <cstdio>
#include <cstdlib>

#include "engine/file_placement.h"
#include "os2/files.h"
#include "os2/machine.h"
#include "os2/modules.h"
#include "os2/temp_files.h"
#include "os2/window.h"
#include "payload/install_script.h"
#include "payload/payload.h"
#include "payload/variables.h"
#include "shared/messages.h"
#include "shared/state.h"
#include "shared/fixed_paths.h"
#include "startup/options.h"
#include "ui/choose_presenter.h"
#include "ui/run_log.h"
#include "wizard/prompts.h"
#include "wizard/resources/resources.h"
#include "wizard/wizard.h"

namespace {
[[noreturn]] void Refuse(int exitCode, const char* text) {
  ShowMessage("%s", text);
  std::exit(exitCode);
}

void CheckOsLevel() {
  const LONG level = QueryOsLevel();
  const int version = level & 0xFF;
  const LONG fixPak = level >> 16;
  if (version < 0x30) Refuse(1, "OS/2 2.x is not supported!");
  if (version == 0x30 && fixPak < 32) Refuse(1, "FixPak 32 or later for OS/2 Warp is required!");
  if (version == 0x40 && fixPak < 5) Refuse(1, "FixPak 5 or later for OS/2 Warp 4 is required!");
}

void CheckFreeSpace() {
  constexpr const char* kText =
      "At least %d megabytes of free disk space must be available on the boot drive!";
  const ULONG boot = BootDriveNumber();
  if (FreeMegabytes(boot) >= kRequiredFreeMb) return;
  std::FILE* driver = Os2Fopen(DriverFilePath, "rb");
  if (driver == nullptr) {
    ShowMessage(kText, static_cast<int>(kRequiredFreeMb));
    std::exit(4);
  }
  std::fclose(driver);
  if (FreeMegabytes(boot) < kRequiredFreeMbWhenInstalled) {
    ShowMessage(kText, static_cast<int>(kRequiredFreeMbWhenInstalled));
    std::exit(4);
  }
}

void ProbeFtp() {
  char failName[256] = {};
  HMODULE module = 0;
  if (DosLoadModule(failName, sizeof failName, "FTPAPI", &module) != NO_ERROR) return;
  PFN entry = nullptr;
  if (DosQueryProcAddr(module, 0, "ftpget", &entry) == NO_ERROR && entry != nullptr) {
    FtpGetEntry = reinterpret_cast<FtpGetFn>(entry);
    FtpAvailable = 1;
  } else {
    DosFreeModule(module);
  }
}
}  // namespace

int RunInstaller(int argc, char** argv) {
  // Options first: --help and the payload-only modes end here, before the
  // machine is read, and a bad answer file is refused before any page.
  ApplyInstallerOptions(argc, argv);

  // The machine comes first: a broken description stops us before any step.
  CurrentMachine();

  SetProgramResources(WizardResources());
  SetMessageCaptionSource(&InstallScriptCaption);
  SetOverwriteQuestion(&AskOverwriteText);
  SetPresenterFactory(&ChoosePresenterFromEnvironment);
  const HAB anchor = WinInitialize(0);
  const HMQ queue = WinCreateMsgQueue(anchor, 0);

  CheckOsLevel();

  const std::string ownFile = OwnFilePath(argv[0]);
  PayloadStream = ownFile.empty() ? nullptr : std::fopen(ownFile.c_str(), "rb");
  if (PayloadStream == nullptr) Refuse(1, "Could not open SFX archive for reading!");

  if (LoadInstallScript() == 0) Refuse(3, "Could not load all required variables!");
  SetVariable("%INSTALLPATH%", InstallScript.BaseDirectoryField.c_str());
  ApplyBootDrive();
  RunLogMarkInstallLog(InstallLogPath);
  CheckFreeSpace();
  ProbeFtp();

  ULONG result;
  do {
    result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WizardDialogProc, 0,
                       PageDialog(WizardPage), nullptr);
  } while (result != 1 && result != DID_ERROR);

  // The update check may still be waiting for the server. Tearing the window
  // model and the globals down under it would let it report into freed
  // state, so the process ends here and takes the model with it.
  (void)queue;
  EndProcess(FinishInstallerRun());
}
