// Running the product's post-install script through the command processor.
#pragma once
#include <string>

// Starts the command processor in an invisible child session with the
// argument text and waits for its end. 0, or 1 after showing the failure
// with the system's return code.
int RunSetupCommand(const char* arguments);

// The argument text for the script below the installation directory:
// /c "D:\dir\disk\setup.cmd" qrx  (the script's path quoted, so a blank or a
// command character in the directory only ever names the script). False when
// the path holds a character no quoting can carry (", %, control bytes).
bool SetupCommandArguments(const std::string& userPath, std::string& arguments);
