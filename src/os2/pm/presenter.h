// A presenter turns the model into something a person sees and turns the
// person's input back into messages. Called on the model's threads without
// any model lock held; implementations guard their own state.
#pragma once
#include "os2/window.h"

class Presenter {
 public:
  virtual ~Presenter() = default;
  // A dialog, message box or frame window became visible.
  virtual void Opened(HWND) {}
  virtual void Closed(HWND) {}
  // Some state of a window changed (text, check, slider, enabled, place).
  virtual void Changed(HWND) {}
  // The calling thread has nothing to do; `active` is its top modal window
  // (or its newest frame). True when the presenter acted.
  virtual bool Idle(HWND) { return false; }
  // A message was sent or posted to a thread. A presenter that waits for its
  // own events inside Idle wakes up, so the thread handles the message.
  virtual void Wake() {}
};

// The presenter in use. The model knows no presenter of its own: the program
// hands it a factory, and the first WinInitialize (or the first dialog or
// message box) calls it when no presenter was set, so a presenter that reads
// its settings refuses them only once a window is really needed.
// nullptr: nothing shown, nobody acts.
using PresenterFactory = Presenter* (*)();
void SetPresenterFactory(PresenterFactory factory);
void SetPresenter(Presenter* presenter);
Presenter* CurrentPresenter();
