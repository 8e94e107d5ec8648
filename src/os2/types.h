// Basic OS/2 types and return codes, as this program uses them.
#pragma once
#include <cstdint>

using ULONG = uint32_t;
using LONG = int32_t;
using USHORT = uint16_t;
using UCHAR = uint8_t;
using BOOL = int;
using APIRET = ULONG;
using HMODULE = uintptr_t;
using PFN = void (*)();
using HFILE = intptr_t;    // host descriptor behind an OS/2 file or device handle
using HWND = uintptr_t;    // window handle of the window model (0 = none)
using MPARAM = intptr_t;
using MRESULT = intptr_t;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

// Return codes the program tells apart (the OS/2 values).
constexpr APIRET NO_ERROR = 0;
constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
constexpr APIRET ERROR_ACCESS_DENIED = 5;
constexpr APIRET ERROR_INVALID_HANDLE = 6;
constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr APIRET ERROR_INVALID_DRIVE = 15;
constexpr APIRET ERROR_CURRENT_DIRECTORY = 16;
constexpr APIRET ERROR_NOT_READY = 21;
constexpr APIRET ERROR_SHARING_VIOLATION = 32;
constexpr APIRET ERROR_DUP_NAME = 52;
constexpr APIRET ERROR_FILE_EXISTS = 80;
constexpr APIRET ERROR_INVALID_PARAMETER = 87;
constexpr APIRET ERROR_OPEN_FAILED = 110;
constexpr APIRET ERROR_BUFFER_OVERFLOW = 111;
constexpr APIRET ERROR_INVALID_LEVEL = 124;
constexpr APIRET ERROR_MOD_NOT_FOUND = 126;
constexpr APIRET ERROR_PROC_NOT_FOUND = 127;
constexpr APIRET ERROR_FILENAME_EXCED_RANGE = 206;
constexpr APIRET ERROR_NO_MORE_FILES = 18;
constexpr APIRET ERROR_QUE_DUPLICATE = 332;
constexpr APIRET ERROR_BAD_COMMAND = 22;
constexpr APIRET ERROR_DISK_FULL = 112;
constexpr APIRET ERROR_INSUFFICIENT_BUFFER = 122;
constexpr APIRET ERROR_INVALID_NAME = 123;
