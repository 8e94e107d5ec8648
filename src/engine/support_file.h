// The wizard's support files (licence, release notes, device table) come out
// of package 0 before any installation run.
#pragma once

// Fetches one file of package 0 into the boot drive's root (which is left as
// the current directory). Returns 0.
int ExtractSingleFile(const char* name);
