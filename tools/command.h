// quivox-pack commands register themselves; one file per command.
#pragma once

struct PackCommand {
  const char* name;
  const char* usage;    // one line: "build PRODUCT.ini --stub STUB -o OUT"
  int (*run)(int argc, char** argv);  // argv[0] is the command name
};

// Used by QUIVOX_PACK_COMMAND at static-initialisation time.
bool RegisterPackCommand(const PackCommand& command);

// The command's full usage with every option; nullptr when it has none.
const char* CommandHelp(const char* name);

#define QUIVOX_PACK_COMMAND(id, name, usage, fn) \
  static const bool id##_registered = RegisterPackCommand(PackCommand{name, usage, fn})
