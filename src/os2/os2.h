// The OS/2 services this program calls, for a Linux host. See DESIGN.md.
#pragma once
#include "os2/files.h"
#include "os2/ftp.h"
#include "os2/machine.h"
#include "os2/modules.h"
#include "os2/pathinfo.h"
#include "os2/system.h"
#include "os2/types.h"
