// Our FTPAPI: ftpget on libcurl, which is loaded with dlopen so that a host
// without libcurl simply has no FTP, like an OS/2 without FTPAPI.
#pragma once
#include <string>

// Fetches remoteFile from host into localFile (an OS/2 path, relative to the
// layer's current directory). mode "w" replaces the local file, "a" appends
// to it; type 3 is binary, 1 ASCII. The file is put in place only after a
// complete transfer. 0 on success, -1 on any failure.
int ftpget(const char* host, const char* user, const char* password, const char* account,
           const char* localFile, const char* remoteFile, const char* mode, int type);

// libcurl with every entry ftpget needs can be loaded (loads it).
bool FtpLibraryLoadable();
// libcurl's file is where the dynamic loader would find it; nothing is
// loaded. What FTPAPI's presence is judged by, so start-up stays cheap.
bool FtpLibraryPresent();

// Why this thread's last ftpget failed (never contains the password).
std::string FtpLastError();
