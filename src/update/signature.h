// Whether a downloaded installer comes from the product's maker.
#pragma once
#include <string>
#include <string_view>

// What the maker signs: the update information line that names the file,
// "filename=" + fileName + "\n", followed by the file's bytes. Binding the
// name means a signature cannot be replayed under another file name.
std::string SignedInstallerPrefix(std::string_view fileName);

// True when signatureHex (128 hex digits) is a valid Ed25519 signature,
// under publicKeyHex (64 hex digits), of SignedInstallerPrefix(fileName)
// followed by the bytes of the file at os2Path. False for a missing key or
// signature, malformed hex, an unreadable file, or a signature that does
// not match.
bool InstallerSignatureValid(std::string_view os2Path, std::string_view fileName,
                             std::string_view signatureHex, std::string_view publicKeyHex);

// The maker's public key from the machine description ([update]
// public-key); empty when it is not set.
std::string_view MakerPublicKey();
