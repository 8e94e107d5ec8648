// A temporary OS/2 machine (boot drive C:) with an FTP server on loopback
// standing in for the maker's update server and download sites, a presenter
// that acknowledges every message box and keeps its text, and a stand-in
// wizard page that records what it sees when the check's "Next >>" arrives.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

#include "os2/machine.h"
#include "os2/pm/presenter.h"
#include "support/ftp_server.h"
#include "support/os2_files.h"

class BoxRecorder : public Presenter {
 public:
  bool Idle(HWND active) override;
  std::vector<std::string> Texts();

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

// What the page saw when the check's command arrived, on the page's thread.
struct PageSeen {
  int commands = 0;
  int wizardPage = -1;
  int updateCheckRunning = -1;
  int noUpdateOffered = -1;
  bool nextEnabled = false;
  bool exitEnabled = false;
};

class UpdateTest : public ::testing::Test {
 public:
  static constexpr const char* kServerHost = "ftp.kelvaro.example";

 protected:
  void SetUp() override;
  void TearDown() override;

  // Serves root_/served over anonymous FTP; skips the test without
  // python3-pyftpdlib or libcurl.
  void StartServer();
  // Sends transfers for `host` to the server.
  void MapHost(const std::string& host);
  // Points the update host at a loopback port where nobody listens.
  void PointAtNobody();
  void Serve(const std::string& remotePath, const std::string& bytes);

  // Starts the check thread the way the wizard does and serves the page until
  // the check's command has been handled.
  PageSeen RunCheck();

  std::string Host(const std::string& os2Path) { return testfiles::Host(os2Path); }
  void Write(const std::string& os2Path, const std::string& bytes) {
    testfiles::Write(os2Path, bytes);
  }
  std::string Read(const std::string& os2Path) { return testfiles::Read(os2Path); }
  bool Exists(const std::string& os2Path) { return testfiles::Exists(os2Path); }

  std::string root_;
  int port_ = 0;
  Machine machine_;
  BoxRecorder boxes_;
  FtpServer server_;
};

// With the server running (skipped where it cannot run).
class ServedUpdateTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    if (!HasFatalFailure()) StartServer();
  }
};
