// Dynamic modules. The only loadable module is FTPAPI, whose ftpget entry is
// our FTP client on libcurl (loaded with dlopen: no libcurl, no FTPAPI).
// DosQueryModuleHandle answers from the machine's list of loaded modules.
#pragma once
#include "os2/types.h"

// ftpget(host, user, password, account, local file, remote file, mode, type)
using FtpGetFn = int (*)(const char*, const char*, const char*, const char*,
                         const char*, const char*, const char*, int);

APIRET DosLoadModule(char* failName, ULONG failNameLength, const char* moduleName,
                     HMODULE* module);
APIRET DosQueryProcAddr(HMODULE module, ULONG ordinal, const char* procName, PFN* address);
APIRET DosFreeModule(HMODULE module);
// Loaded modules of the machine description, by name with or without
// ".DLL" and without regard to case; also FTPAPI while it is loaded.
APIRET DosQueryModuleHandle(const char* moduleName, HMODULE* module);

// A module file of a loaded module (by file name) cannot be deleted or opened
// for writing (ERROR_SHARING_VIOLATION) until it is released here, with
// newModule and backup null; the module stays loaded (cached) all the same.
// With a backup name the old file is first copied there; with a new module
// that file is then copied over the old one.
APIRET DosReplaceModule(const char* oldModule, const char* newModule, const char* backup);
