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
APIRET DosQueryModuleHandle(const char* moduleName, HMODULE* module);
