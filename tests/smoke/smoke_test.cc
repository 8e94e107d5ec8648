/*
 * Checks that ResetSharedState leaves the installation state at NotStarted.
 */
#include <gtest/gtest.h>

#include "shared/state.h"

TEST(Smoke, FreshState) {
  ResetSharedState();
  EXPECT_EQ(InstallState, RunState::NotStarted);
}
