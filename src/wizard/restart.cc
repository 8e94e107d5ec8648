// The restart goes through the DOS$ device; when the machine really
// restarts, the call never comes back.
#include "os2/devices.h"
#include "wizard/wizard.h"

APIRET RestartSystem() {
  HFILE device = 0;
  ULONG action = 0;
  const APIRET rc = DosOpen("\\DEV\\DOS$", &device, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                            OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr);
  if (rc != NO_ERROR) return rc;
  DosDevIOCtl(device, 0xD5, 0xAB, nullptr, 0, nullptr, nullptr, 0, nullptr);
  DosClose(device);
  return NO_ERROR;
}
