// The OS/2 services this program calls, for a Linux host: our own small
// stand-in layer (files, paths, modules, sessions, devices, FTP), no platform
// headers. The window model is os2/window.h; src/README.md maps the layers.
#pragma once
#include "os2/files.h"
#include "os2/ftp.h"
#include "os2/machine.h"
#include "os2/modules.h"
#include "os2/pathinfo.h"
#include "os2/system.h"
#include "os2/types.h"
