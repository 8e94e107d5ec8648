// The packager's signing command makes what the installer's check accepts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "os2/machine.h"
#include "update/signature.h"

namespace {

// Exit status and captured standard output of one run of the packaging tool.
struct Output {
  int status;
  std::string text;
};

// Runs the packaging tool with the given arguments, discards its standard error and reads standard
// output to the end; a status that is not a normal exit becomes -1.
Output Pack(const std::string& arguments) {
  const std::string command = std::string(QUIVOX_PACK_BIN) + " " + arguments + " 2>/dev/null";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string text;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns the text after the first occurrence of prefix, up to the next newline, or "" when the
// prefix is absent; with no later newline, npos minus start makes substr take the rest.
std::string After(const std::string& text, const std::string& prefix) {
  const size_t at = text.find(prefix);
  if (at == std::string::npos) return "";
  const size_t start = at + prefix.size();
  return text.substr(start, text.find('\n', start) - start);
}

class SignCommand : public ::testing::Test {
 protected:
  // Each test gets its own temporary directory, mapped as drive C, so the path "C:\ZV720.EXE"
  // reaches dir_/zv720.exe.
  void SetUp() override {
    char pattern[] = "/tmp/quivox-sign-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    Machine machine;
    machine.drives['C'] = dir_;
    UseMachine(machine);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

// A new key prints a 64-character public key, leaves a 129-byte key file readable only by its
// owner, and never prints the key's first 128 bytes; signing then prints a 128-character signature
// and the file name.
TEST_F(SignCommand, SignsWhatTheInstallerAccepts) {
  const std::string key = dir_ + "/maker.key";
  const Output made = Pack("sign --new-key " + key);
  ASSERT_EQ(made.status, 0);
  const std::string publicKey = After(made.text, "[update]\npublic-key = ");
  ASSERT_EQ(publicKey.size(), 64u) << made.text;
  struct stat st;
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string secret = ReadText(key);
  EXPECT_EQ(secret.size(), 129u);
  EXPECT_EQ(made.text.find(secret.substr(0, 128)), std::string::npos);  // never shown

  const std::string file = dir_ + "/zv720.exe";
  std::ofstream(file, std::ios::binary) << std::string("MZ\0\x01installer", 12);
  const Output signed_ = Pack("sign " + file + " --key " + key);
  ASSERT_EQ(signed_.status, 0);
  const std::string signature = After(signed_.text, "signature=");
  ASSERT_EQ(signature.size(), 128u) << signed_.text;

  EXPECT_EQ(After(signed_.text, "filename="), "zv720.exe");

  EXPECT_TRUE(InstallerSignatureValid("C:\\ZV720.EXE", "zv720.exe", signature, publicKey));
  // The name is signed too: the same bytes under another name do not pass.
  EXPECT_FALSE(InstallerSignatureValid("C:\\ZV720.EXE", "CONFIG.SYS", signature, publicKey));
  // Appending one byte changes the signed content, so the unchanged signature must fail.
  std::ofstream(file, std::ios::binary | std::ios::app) << "!";
  EXPECT_FALSE(InstallerSignatureValid("C:\\ZV720.EXE", "zv720.exe", signature, publicKey));
}

// An existing file is neither overwritten by --new-key nor accepted as a key; a missing input
// fails; no arguments at all exits with status 2.
TEST_F(SignCommand, RefusesToReplaceAKeyOrUseAForeignOne) {
  const std::string key = dir_ + "/maker.key";
  std::ofstream(key) << "not a key\n";
  EXPECT_NE(Pack("sign --new-key " + key).status, 0);
  EXPECT_EQ(ReadText(key), "not a key\n");
  EXPECT_NE(Pack("sign " + key + " --key " + key).status, 0);
  EXPECT_NE(Pack("sign " + dir_ + "/missing --key " + key).status, 0);
  EXPECT_EQ(Pack("sign").status, 2);
}

}  // namespace
