/*
 * Checks the module calls of the OS/2 layer against a machine on which two modules already count
 * as loaded. It covers loading and freeing the optional FTPAPI library, finding loaded modules by
 * name, and keeping a loaded module's file from being changed until DosReplaceModule releases it.
 * Each test works through the MachineTest fixture, which installs the machine before the test
 * body; a test that changes the machine's fields calls Reinstall so the change takes effect.
 */
#include <fcntl.h>

#include <cerrno>

#include "os2/files.h"
#include "os2/ftp.h"
#include "os2/modules.h"
#include "os2_fixture.h"

namespace {

using os2test::Exists;
using os2test::ReadFile;
using os2test::WriteFile;

// QRXPMI.DLL is listed with its extension and PMMERGE without, so the lookups below cover both
// forms.
class Modules : public os2test::MachineTest {
 protected:
  void Configure(Machine& m) override { m.loadedModules = {"QRXPMI.DLL", "PMMERGE"}; }
};

TEST_F(Modules, FtpApiProbe) {
  struct Case {
    const char* what;
    std::optional<bool> available;
    bool entryMissing;
    APIRET load, proc;
  };
  // FTPAPI's presence is judged by the library's file, without loading it;
  // on a sound host both answers agree.
  APIRET real = FtpLibraryPresent() ? NO_ERROR : ERROR_MOD_NOT_FOUND;
  EXPECT_EQ(FtpLibraryPresent(), FtpLibraryLoadable());
  // The last case expects whatever result the host's library file gives, so the test holds whether
  // that library is installed or not.
  const Case cases[] = {
      {"available", true, false, NO_ERROR, NO_ERROR},
      {"not available", false, false, ERROR_MOD_NOT_FOUND, NO_ERROR},
      {"library without ftpget", true, true, NO_ERROR, ERROR_PROC_NOT_FOUND},
      {"decided by libcurl", std::nullopt, false, real, NO_ERROR},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    machine.ftpAvailable = k.available;
    machine.ftpEntryMissing = k.entryMissing;
    // Fields set on the machine take effect only once it is installed again.
    Reinstall();
    char failName[16] = "";
    HMODULE h = 0;
    HMODULE found = 0;
    ASSERT_EQ(DosLoadModule(failName, sizeof failName, "FTPAPI", &h), k.load);
    if (k.load != NO_ERROR) {
      EXPECT_STREQ(failName, "FTPAPI");
      EXPECT_EQ(DosQueryModuleHandle("FTPAPI", &found), ERROR_MOD_NOT_FOUND);
      continue;
    }
    // The handle loaded as FTPAPI is found again under a lowercase name with an extension.
    EXPECT_EQ(DosQueryModuleHandle("ftpapi.dll", &found), NO_ERROR);
    EXPECT_EQ(found, h);
    PFN entry = nullptr;
    EXPECT_EQ(DosQueryProcAddr(h, 0, "ftpget", &entry), k.proc);
    if (k.proc == NO_ERROR) { EXPECT_EQ(entry, reinterpret_cast<PFN>(&ftpget)); }
    EXPECT_EQ(DosQueryProcAddr(h, 0, "ftpput", &entry), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(DosQueryProcAddr(h + 1, 0, "ftpget", &entry), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosFreeModule(h), NO_ERROR);
    EXPECT_EQ(DosFreeModule(h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosQueryModuleHandle("FTPAPI", &found), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(DosQueryProcAddr(h, 0, "ftpget", &entry), ERROR_INVALID_HANDLE);
  }
  HMODULE h = 1;
  // Four bytes hold three characters and the terminator; h is preset to 1 to show that a failed
  // load clears it.
  char failName[4];
  EXPECT_EQ(DosLoadModule(failName, sizeof failName, "PMWP", &h), ERROR_MOD_NOT_FOUND);
  EXPECT_STREQ(failName, "PMW");  // truncated to the room given
  EXPECT_EQ(h, 0u);
}

TEST_F(Modules, LoadedModulesByName) {
  struct Case {
    const char* name;
    APIRET rc;
  };
  // Names match without regard to case, with or without .DLL and after a path; another extension,
  // a prefix, an empty name or a bare extension find nothing.
  const Case cases[] = {
      {"QRXPMI.DLL", NO_ERROR},  {"QRXPMI", NO_ERROR},       {"qrxpmi.dll", NO_ERROR},
      {"C:\\OS2\\DLL\\QRXPMI.DLL", NO_ERROR}, {"PMMERGE.DLL", NO_ERROR}, {"pmmerge", NO_ERROR},
      {"QRXPMI.EXE", ERROR_MOD_NOT_FOUND},    {"QRX", ERROR_MOD_NOT_FOUND},
      {"", ERROR_MOD_NOT_FOUND},              {".DLL", ERROR_MOD_NOT_FOUND},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    HMODULE h = 0;
    EXPECT_EQ(DosQueryModuleHandle(k.name, &h), k.rc);
    EXPECT_EQ(h != 0, k.rc == NO_ERROR);
  }
}

TEST_F(Modules, LoadedModuleFileIsBusyUntilReleased) {
  WriteFile(c + "/OS2/DLL/QRXPMI.DLL", "old module");
  WriteFile(c + "/ZOVA/qrxpmi.dll", "second copy");
  WriteFile(c + "/new.dll", "new module");
  // A folder with a module's name is not held, so DosDeleteDir removes it further down.
  std::filesystem::create_directories(c + "/PMMERGE.DLL");  // a folder is no module
  const char* path = "C:\\os2\\dll\\qrxpmi.dll";

  EXPECT_EQ(DosDelete(path), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(DosDeleteDir(path), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(DosCopy("C:\\new.dll", path, DCPY_EXISTING), ERROR_SHARING_VIOLATION);
  errno = 0;
  EXPECT_EQ(Os2Fopen(path, "wb"), nullptr);
  EXPECT_EQ(errno, ETXTBSY);
  EXPECT_EQ(Os2OpenFd(path, O_WRONLY), -1);
  EXPECT_EQ(Os2Remove(path), -1);
  std::FILE* reading = Os2Fopen(path, "rb");  // reading a loaded module is fine
  ASSERT_NE(reading, nullptr);
  std::fclose(reading);
  EXPECT_EQ(DosDeleteDir("C:\\PMMERGE.DLL"), NO_ERROR);

  // Releasing the file lets it be deleted, while the module stays loaded by name.
  ASSERT_EQ(DosReplaceModule(path, nullptr, nullptr), NO_ERROR);
  HMODULE h = 0;
  EXPECT_EQ(DosQueryModuleHandle("QRXPMI.DLL", &h), NO_ERROR);  // still cached
  EXPECT_EQ(DosDelete("C:\\OS2\\DLL\\QRXPMI.DLL"), NO_ERROR);
  EXPECT_FALSE(Exists(c + "/OS2/DLL/QRXPMI.DLL"));
  // Releasing one file does not release another file of the same name.
  EXPECT_EQ(DosDelete("C:\\ZOVA\\QRXPMI.DLL"), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(DosReplaceModule("C:\\ZOVA\\missing.dll", nullptr, nullptr), ERROR_FILE_NOT_FOUND);

  // With a new module and a backup: the old file is kept, then replaced.
  ASSERT_EQ(DosReplaceModule("C:\\ZOVA\\QRXPMI.DLL", "C:\\new.dll", "C:\\ZOVA\\QRXPMI.BAK"), NO_ERROR);
  EXPECT_EQ(ReadFile(c + "/ZOVA/qrxpmi.dll"), "new module");
  EXPECT_EQ(ReadFile(c + "/ZOVA/QRXPMI.BAK"), "second copy");

  // A fresh process has nothing released.
  WriteFile(c + "/OS2/DLL/QRXPMI.DLL", "again");
  ASSERT_EQ(DosReplaceModule(path, nullptr, nullptr), NO_ERROR);
  // ResetOs2State forgets which files were released, so the file written again is busy once more.
  ResetOs2State();
  EXPECT_EQ(DosDelete(path), ERROR_SHARING_VIOLATION);
}

}  // namespace
