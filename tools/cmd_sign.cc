// quivox-pack sign: the maker's side of signed updates. An installer starts
// a downloaded new release only when the update information file carries an
// Ed25519 signature of it under the public key of the machine it runs on.
//
//   sign --new-key KEY     makes a key pair; the secret key goes into KEY
//                          (hex, readable by its owner only, never replaced),
//                          the public key is printed as the machine setting.
//   sign FILE --key KEY    prints the lines for the update information file
//                          (the file name is signed with the bytes).
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "pack/bounded_read.h"
#include "update/signature.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: quivox-pack sign --new-key KEY | sign FILE --key KEY\n");
  return 2;
}

std::string Hex(const unsigned char* bytes, size_t size) {
  std::string hex(2 * size + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, size);
  hex.pop_back();
  return hex;
}

int NewKey(const char* path) {
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(publicKey, secretKey);
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "quivox-pack sign: cannot create %s: %s\n", path, std::strerror(errno));
    sodium_memzero(secretKey, sizeof secretKey);
    return 1;
  }
  std::string text = Hex(secretKey, sizeof secretKey) + "\n";
  sodium_memzero(secretKey, sizeof secretKey);
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  sodium_memzero(text.data(), text.size());
  if (::close(fd) != 0 || !written) {
    std::fprintf(stderr, "quivox-pack sign: cannot write %s\n", path);
    ::unlink(path);
    return 1;
  }
  std::printf("[update]\npublic-key = %s\n", Hex(publicKey, sizeof publicKey).c_str());
  return 0;
}

bool ReadSecretKey(const char* path, unsigned char (&secretKey)[crypto_sign_SECRETKEYBYTES]) {
  std::ifstream in(path);
  std::string hex;
  if (!std::getline(in, hex)) return false;
  size_t length = 0;
  const char* end = nullptr;
  const bool ok = hex.size() == 2 * sizeof secretKey &&
                  sodium_hex2bin(secretKey, sizeof secretKey, hex.data(), hex.size(), nullptr,
                                 &length, &end) == 0 &&
                  length == sizeof secretKey;
  sodium_memzero(hex.data(), hex.size());
  return ok;
}

int SignFile(const char* file, const char* keyPath) {
  // A release is an installer, at most 2 GiB; /dev/zero must not be read
  // until memory runs out.
  std::string bytes, error;
  if (!ReadBoundedFile(file, kMaxPackInput, "file to sign", bytes, error)) {
    std::fprintf(stderr, "quivox-pack sign: %s\n", error.c_str());
    return 1;
  }
  // The name the installer will be stored under is signed with its bytes;
  // it is the file's own name, as the update information must give it.
  const std::string name = std::filesystem::path(file).filename().string();
  bytes.insert(0, SignedInstallerPrefix(name));
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  if (!ReadSecretKey(keyPath, secretKey)) {
    std::fprintf(stderr, "quivox-pack sign: %s holds no secret key made by sign --new-key\n",
                 keyPath);
    return 1;
  }
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size(), secretKey);
  sodium_memzero(secretKey, sizeof secretKey);
  std::printf("filename=%s\n", name.c_str());
  std::printf("signature=%s\n", Hex(signature, sizeof signature).c_str());
  return 0;
}

int Sign(int argc, char** argv) {
  if (sodium_init() < 0) {
    std::fprintf(stderr, "quivox-pack sign: libsodium cannot be initialised\n");
    return 1;
  }
  if (argc == 3 && !std::strcmp(argv[1], "--new-key")) return NewKey(argv[2]);
  if (argc == 4 && !std::strcmp(argv[2], "--key")) return SignFile(argv[1], argv[3]);
  return Usage();
}

}  // namespace

QUIVOX_PACK_COMMAND(sign, "sign", "sign --new-key KEY | sign FILE --key KEY", Sign);
