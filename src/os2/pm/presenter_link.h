// How the model tells its presenter what happened. Call without the lock:
// a presenter may call back into the model.
#pragma once
#include "os2/pm/model.h"
#include "os2/types.h"

void NotifyChanged(HWND window);
void NotifyOpened(HWND window);
void NotifyClosed(HWND window);
// Asks the program's presenter factory for a presenter, the first time a
// window is really needed and no presenter was set.
void ChoosePresenterOnce();
// Hands an input call to the observer set with SetInputObserver.
void ObserveInput(InputKind kind, HWND window, const char* text, LONG index);
