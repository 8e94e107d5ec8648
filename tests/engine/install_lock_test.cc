// One installation run per machine: the boot drive's lock.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "engine_fixture.h"
#include "os2/install_lock.h"

namespace {

using InstallLockTest = EngineTest;

// Another process holds the lock: we are told so, and a holder that is
// killed outright lets go of it without any help.
TEST_F(InstallLockTest, AHolderBlocksOthersUntilItDiesAnyWay) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    const char held = TryLockBootDrive(nullptr) == InstallLock::kHeld ? 'y' : 'n';
    if (::write(ready[1], &held, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  EXPECT_EQ(held, 'y');
  EXPECT_EQ(TryLockBootDrive(nullptr), InstallLock::kBusy);

  ::kill(holder, SIGKILL);
  int status = 0;
  ::waitpid(holder, &status, 0);
  EXPECT_EQ(TryLockBootDrive(nullptr), InstallLock::kHeld);
  EXPECT_EQ(TryLockBootDrive(nullptr), InstallLock::kHeld) << "held until the process ends";
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
