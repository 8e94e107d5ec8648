// A presenter whose idle reaction is a C++ callback, and a fixture that
// gives every test a fresh window system with a queue on the main thread.
#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "os2/pm/model.h"
#include "os2/pm/presenter.h"
#include "os2/pm/resources.h"
#include "shared/state.h"

struct CallbackPresenter : Presenter {
  std::function<bool(HWND)> idle;
  bool Idle(HWND active) override { return idle ? idle(active) : false; }
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    ResetSharedState();
    SetPresenter(&presenter);
    WinCreateMsgQueue(WinInitialize(0), 0);
  }
  void TearDown() override { ResetWindowSystem(); }
  CallbackPresenter presenter;
};

inline WindowInfo Info(HWND window) {
  WindowInfo info;
  QueryWindowInfo(window, &info);
  return info;
}
