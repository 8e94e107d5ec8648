// Puts back the state an installation run leaves behind, so a fixture starts
// from a fresh installer whatever the test before it did.
#pragma once

// Shared values, engine, install script, variables, fixed paths, queues and
// extractor (the window system and presenter stay with the fixture).
void ResetInstallerState();
