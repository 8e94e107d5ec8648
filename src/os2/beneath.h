// Opening a path below a folder in one kernel call that refuses every link
// and every way out of the folder (openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS). Kernels without openat2 answer ENOSYS once; from then
// on callers walk the path a component at a time themselves.
#pragma once
#include <sys/types.h>

// A descriptor, or -1 with errno: ELOOP for a link on the way, EXDEV for a
// way out, ENOSYS when the kernel (or a test) has no openat2.
int OpenBeneath(int folderFd, const char* relative, int flags, mode_t mode = 0);

// Tests: behave as a kernel without openat2 (true) or as this one (false).
void ForceNoOpenat2(bool force);
