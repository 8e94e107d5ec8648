// System values: the screen and frame metrics, a stand-in screen unless the
// program or a test sets its own.
#include "os2/pm/window_state.h"

void SetSystemValue(LONG index, LONG value) {
  Lock lock(WS().lock);
  WS().sysValues[index] = value;
}

LONG WinQuerySysValue(HWND, LONG index) {
  Lock lock(WS().lock);
  auto& values = WS().sysValues;
  auto it = values.find(index);
  if (it != values.end()) return it->second;
  switch (index) {
    case SV_CXSCREEN: return 1024;
    case SV_CYSCREEN: return 768;
    case SV_CYTITLEBAR: return 20;
    case SV_CXSIZEBORDER:
    case SV_CYSIZEBORDER: return 4;
    case SV_CXDLGFRAME:
    case SV_CYDLGFRAME: return 3;
    default: return 0;
  }
}
