// Threads started through the layer, with the stack size the caller asks for
// (enlarged where a sanitizer needs more room than a plain build).
#pragma once
#include "os2/types.h"

// Returns a thread id (> 0), or -1 when the thread cannot be started.
int BeginThread(void (*body)(void*), void* argument, ULONG stackSize);
// Waits for a thread started above to end (tests; the program never joins).
void WaitThread(int threadId);
