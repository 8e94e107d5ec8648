// Where the maker's update server is and who asks it.
#pragma once

constexpr const char kUpdateHost[] = "ftp.kelvaro.example";
constexpr const char kAnonymousUser[] = "anonymous";
// Sent as the anonymous password, as FTP servers ask of anonymous users.
constexpr const char kMakerAddress[] = "support@kelvaro.example";

// ftpget through the entry found at start-up; -1 when there is none.
int FetchFile(const char* host, const char* localFile, const char* remoteFile);

// AbortWithError outside an installation run: the box is shown, but the run
// that may follow must not count as aborted because of it.
void ReportWithoutAbort(const char* text);
