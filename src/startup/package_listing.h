// The installer's look into its own payload (--version, --list, --check,
// --extract): nothing here installs anything or touches the machine.
#pragma once
#include <string>

enum class PackageCommandResult { Ok, Damaged, NoPayload };

// Exit code for each result: 0, 1, and 2 as for a missing header marker.
int ExitCodeOf(PackageCommandResult result);

PackageCommandResult PrintVersion(const std::string& ownFile, const char* installerVersion);
PackageCommandResult ListPackages(const std::string& ownFile);
// Decodes every entry into nothing and checks every CRC; the first damaged
// entry of each package is named.
PackageCommandResult CheckPackages(const std::string& ownFile);
// Unpacks every package below `folder` as stored; names that are absolute
// or climb out are refused, links are never followed.
PackageCommandResult ExtractPackages(const std::string& ownFile, const std::string& folder);
