// Signature check of a downloaded installer.
//
// The installer arrives over plain FTP from whichever site the user picked,
// so neither the server nor the transfer can vouch for it. The maker signs
// the installer file with Ed25519 and puts the signature into the update
// information file; we start only a file whose bytes match it under the
// maker's public key. The signature also covers the name the file is to
// be stored under, so a genuine signature replayed with a hostile
// "filename" (CONFIG.SYS, STARTUP.CMD) does not verify. The key is a
// setting of the machine, never a constant of this program, so that it can
// be changed without a new installer.
#include "update/signature.h"

#include <sodium.h>

#include <cstdio>
#include <string>
#include <vector>

#include "os2/files.h"
#include "os2/machine.h"

namespace {

// An installer is a few megabytes; anything this large is not one.
constexpr long kLargestInstaller = 1L << 30;

template <size_t N>
bool FromHex(std::string_view hex, unsigned char (&out)[N]) {
  if (hex.size() != 2 * N) return false;
  size_t written = 0;
  const char* end = nullptr;
  return sodium_hex2bin(out, N, hex.data(), hex.size(), nullptr, &written, &end) == 0 &&
         written == N && end == hex.data() + hex.size();
}

// Appends the file's bytes to `bytes`.
bool ReadWholeFile(std::string_view os2Path, std::vector<unsigned char>& bytes) {
  std::FILE* file = Os2Fopen(os2Path, "rb");
  if (file == nullptr) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(file) : -1;
  ok = ok && size >= 0 && size <= kLargestInstaller && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    const size_t start = bytes.size();
    bytes.resize(start + static_cast<size_t>(size));
    ok = std::fread(bytes.data() + start, 1, static_cast<size_t>(size), file) ==
             static_cast<size_t>(size) &&
         std::fgetc(file) == EOF;
  }
  std::fclose(file);
  return ok;
}

}  // namespace

std::string_view MakerPublicKey() {
  const auto& sections = CurrentMachine().sections;
  auto section = sections.find("update");
  if (section == sections.end()) return {};
  auto key = section->second.find("public-key");
  if (key == section->second.end()) return {};
  return key->second;
}

std::string SignedInstallerPrefix(std::string_view fileName) {
  return "filename=" + std::string(fileName) + "\n";
}

bool InstallerSignatureValid(std::string_view os2Path, std::string_view fileName,
                             std::string_view signatureHex, std::string_view publicKeyHex) {
  if (sodium_init() < 0) return false;
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char signature[crypto_sign_BYTES];
  if (!FromHex(publicKeyHex, publicKey) || !FromHex(signatureHex, signature)) return false;
  const std::string prefix = SignedInstallerPrefix(fileName);
  std::vector<unsigned char> bytes(prefix.begin(), prefix.end());
  if (!ReadWholeFile(os2Path, bytes)) return false;
  return crypto_sign_verify_detached(signature, bytes.data(), bytes.size(), publicKey) == 0;
}
