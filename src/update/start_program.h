// Starting a program file of the simulated machine as a host process.
#pragma once
#include <string_view>

// Starts the file at os2Path without waiting for it: no shell, the host path
// as its only argument (so a new installer finds its own file), the host
// folder of the current directory as its working folder, this process's
// environment (the same machine). The file is made executable first, as
// every program file is on OS/2. Returns 0, or an errno value.
int StartProgram(std::string_view os2Path);
