// Character devices: DosOpen of a device name, DosDevIOCtl, DosClose.
//
// Only the devices the installer talks to exist: "OEMHLP$" (PCI configuration
// access, answered from the machine's [pci] source, see oemhlp.h) and "DOS$"
// (restart; a host is never restarted, the request is only counted). Files are
// opened through files.h, never through these handles.
#pragma once
#include "os2/types.h"

// DosOpen flags the callers pass; the device ignores everything but
// "open if it exists, never create".
constexpr ULONG OPEN_ACTION_FAIL_IF_NEW = 0x0000;
constexpr ULONG OPEN_ACTION_OPEN_IF_EXISTS = 0x0001;
constexpr ULONG OPEN_ACTION_CREATE_IF_NEW = 0x0010;
constexpr ULONG OPEN_ACCESS_READWRITE = 0x0002;
constexpr ULONG OPEN_SHARE_DENYNONE = 0x0040;
constexpr ULONG FILE_EXISTED = 1;

// Further return codes a device gives.
constexpr APIRET ERROR_INVALID_FUNCTION = 1;
constexpr APIRET ERROR_INVALID_CATEGORY = 117;

// Opens a device by name: "OEMHLP$" or "\DEV\OEMHLP$" ('/' also separates,
// case does not matter). Unknown names and absent devices give
// ERROR_FILE_NOT_FOUND; a device whose source is broken gives ERROR_OPEN_FAILED.
APIRET DosOpen(const char* name, HFILE* handle, ULONG* action, ULONG fileSize,
               ULONG attribute, ULONG openFlags, ULONG openMode, void* extendedAttributes);

// Generic IOCtl. paramsMax/dataMax are the packet sizes; *paramsLength and
// *dataLength (either may be null) receive the lengths used. Requests the
// device does not know get ERROR_BAD_COMMAND; packets too short for the
// request get ERROR_INVALID_PARAMETER; a handle not open ERROR_INVALID_HANDLE.
APIRET DosDevIOCtl(HFILE handle, ULONG category, ULONG function, void* params,
                   ULONG paramsMax, ULONG* paramsLength, void* data, ULONG dataMax,
                   ULONG* dataLength);

// Closes a device handle; ERROR_INVALID_HANDLE when it is not open.
APIRET DosClose(HFILE handle);

// How many restarts DOS$ was asked for (category 0xD5, function 0xAB).
int RestartRequests();
// Device handles still open (tests check that every open is closed).
int OpenDeviceCount();
// Closes every device handle and clears the restart count (tests).
void ResetDevices();
