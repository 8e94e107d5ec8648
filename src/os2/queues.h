// Named queues: the channel through which a child session reports its end.
//
// A queue name is unique on the machine while the queue exists, also between
// two installer processes (a lock file held for the queue's life); a second
// DosCreateQueue of the same name answers ERROR_QUE_DUPLICATE.
#pragma once
#include "os2/types.h"

using HQUEUE = uintptr_t;
using PID = ULONG;
using HEV = uintptr_t;
using BYTE = uint8_t;

constexpr ULONG QUE_FIFO = 0;
constexpr ULONG QUE_LIFO = 1;
constexpr ULONG QUE_PRIORITY = 2;
constexpr ULONG QUE_CONVERT_ADDRESS = 4;
constexpr BOOL DCWW_WAIT = 0;
constexpr BOOL DCWW_NOWAIT = 1;
constexpr APIRET ERROR_QUE_EMPTY = 342;
constexpr APIRET ERROR_QUE_INVALID_HANDLE = 343;
constexpr APIRET ERROR_QUE_NAME_NOT_EXIST = 341;

struct REQUESTDATA {
  PID pid;       // the writer's process id
  ULONG ulData;  // the writer's request word
};

APIRET DosCreateQueue(HQUEUE* queue, ULONG priority, const char* name);
// Takes element 0 (the first in FIFO order). With DCWW_WAIT blocks until one
// arrives. *data is released with DosFreeMem.
APIRET DosReadQueue(HQUEUE queue, REQUESTDATA* request, ULONG* dataLength, void** data,
                    ULONG element, BOOL wait, BYTE* priority, HEV semaphore);
APIRET DosCloseQueue(HQUEUE queue);
APIRET DosFreeMem(void* memory);

// Writes an element into the queue of that name, as the system does for a
// session's termination queue. The data is copied. ERROR_QUE_NAME_NOT_EXIST
// when no such queue exists (any more).
APIRET WriteNamedQueue(const char* name, ULONG request, const void* data, ULONG length);

// Closes every queue of this process (tests).
void ResetQueues();
