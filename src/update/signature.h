// Whether a downloaded installer comes from the product's maker.
#pragma once
#include <string_view>

// True when signatureHex (128 hex digits) is a valid Ed25519 signature of
// the bytes of the file at os2Path under publicKeyHex (64 hex digits). False
// for a missing key or signature, malformed hex, an unreadable file, or a
// signature that does not match.
bool InstallerSignatureValid(std::string_view os2Path, std::string_view signatureHex,
                             std::string_view publicKeyHex);

// The maker's public key from the machine description ([update]
// public-key); empty when it is not set.
std::string_view MakerPublicKey();
