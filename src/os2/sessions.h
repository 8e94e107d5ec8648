// Child sessions. The only program a session can run is the command
// processor, which the machine description names as a host program
// ([programs] command-processor). It is started without a shell: its one
// argument is the OS/2 argument text, verbatim, and its working folder is the
// host folder of the layer's current drive and directory. When it ends, an
// element (session id, result code: two USHORTs) goes into the termination
// queue named in the start description.
#pragma once
#include "os2/queues.h"

constexpr USHORT SSF_RELATED_INDEPENDENT = 0;
constexpr USHORT SSF_RELATED_CHILD = 1;
constexpr USHORT SSF_FGBG_FORE = 0;
constexpr USHORT SSF_FGBG_BACK = 1;
constexpr USHORT SSF_TRACEOPT_NONE = 0;
constexpr USHORT SSF_INHERTOPT_SHELL = 0;
constexpr USHORT SSF_INHERTOPT_PARENT = 1;
constexpr USHORT SSF_TYPE_DEFAULT = 0;
constexpr USHORT SSF_TYPE_FULLSCREEN = 1;
constexpr USHORT SSF_TYPE_WINDOWABLEVIO = 2;
constexpr USHORT SSF_TYPE_PM = 3;
constexpr USHORT SSF_CONTROL_VISIBLE = 0;
constexpr USHORT SSF_CONTROL_INVISIBLE = 1;

struct STARTDATA {
  USHORT Length;
  USHORT Related;
  USHORT FgBg;
  USHORT TraceOpt;
  const char* PgmTitle;
  const char* PgmName;
  const char* PgmInputs;
  const char* TermQ;
  const void* Environment;
  USHORT InheritOpt;
  USHORT SessionType;
  const char* IconFile;
  ULONG PgmHandle;
  USHORT PgmControl;
  USHORT InitXPos;
  USHORT InitYPos;
  USHORT InitXSize;
  USHORT InitYSize;
  USHORT Reserved;
  char* ObjectBuffer;
  ULONG ObjectBuffLen;
};

// ERROR_FILE_NOT_FOUND when the program is not the command processor or the
// machine has none (the name goes into ObjectBuffer). A termination queue that
// no longer exists when the session ends gets nothing.
APIRET DosStartSession(const STARTDATA* start, ULONG* sessionId, PID* processId);
