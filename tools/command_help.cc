// The full usage of every command, as `quivox-pack help COMMAND` and
// `quivox-pack COMMAND --help` print it. Kept in one table so the commands'
// own files stay about what they do.
#include "command.h"

#include <cstring>

namespace {
// One help entry: name must equal the name a command registers with QUIVOX_PACK_COMMAND for its
// help to be found, and text is printed as it stands.
struct Help {
  const char* name;
  // The full usage text, ending in a newline, so it can be printed without adding one.
  const char* text;
};

// Each text begins with the same usage line the command itself prints on a usage mistake, followed
// by a description and its options. When changing a command's options, both places must be changed
// to keep them in step. Lookup is a linear scan, so the order of entries does not matter, and with
// a duplicate name the first entry wins.
constexpr Help kHelp[] = {
    {"build",
     "usage: quivox-pack build PRODUCT.ini --stub STUB -o INSTALLER [--strict] [--quiet]\n"
     "\n"
     "Builds an installer: the product description's install script and one ACE\n"
     "archive per package, appended behind the installer stub.\n"
     "\n"
     "  PRODUCT.ini     the product description (docs/product-format.md)\n"
     "  --stub STUB     the installer program to append to; ship build/quivox-stub\n"
     "                  (Release, stripped, only glibc needed)\n"
     "  -o INSTALLER    the installer to write; written under INSTALLER.part and\n"
     "                  renamed at the end, so a refusal leaves nothing behind\n"
     "  --strict        refuse on warnings too (unknown %VARIABLE%, a program file\n"
     "                  in no package, an object location nothing defines, missing\n"
     "                  support files)\n"
     "  --quiet, -q     no progress on stderr\n"
     "\n"
     "Every refusal is printed as FILE:LINE: what, with exit code 1.\n"},
    {"archive",
     "usage: quivox-pack archive FOLDER -o FILE.ace [--solid] [--store] [--level N]\n"
     "                           [--comment TEXT] [--quiet]\n"
     "\n"
     "Packs a folder into one ACE archive; entry names are the paths below FOLDER.\n"
     "\n"
     "  -o FILE.ace     the archive to write (through FILE.ace.part)\n"
     "  --solid         one dictionary across all entries\n"
     "  --store         no compression (method 0)\n"
     "  --level N       0 (store) to 9 (smallest); default 5\n"
     "  --comment TEXT  archive comment\n"
     "  --quiet, -q     no progress on stderr\n"
     "\n"
     "Symbolic links are followed only when they stay inside FOLDER.\n"},
    {"info",
     "usage: quivox-pack info INSTALLER\n"
     "\n"
     "Shows what an installer carries: product, version, window title, base\n"
     "directory, packages (files, bytes), desktop objects, CONFIG.SYS changes, and\n"
     "whether it is signed.\n"},
    {"list",
     "usage: quivox-pack list FILE\n"
     "\n"
     "Lists the entries of an .ace archive or of every package of an installer.\n"},
    {"test",
     "usage: quivox-pack test FILE\n"
     "\n"
     "Decodes every entry of an .ace archive or installer through the installer's\n"
     "own extraction and checks every CRC and each package's announced file count.\n"
     "Exit code 0 only when everything is intact.\n"},
    {"extract",
     "usage: quivox-pack extract FILE [--package N] --to FOLDER\n"
     "\n"
     "Extracts an .ace archive, or an installer's packages, into FOLDER.\n"
     "\n"
     "  --to FOLDER     where the files go (USERDIR stays a folder of that name)\n"
     "  --package N     only package N of an installer\n"},
    {"sign",
     "usage: quivox-pack sign --new-key KEY\n"
     "       quivox-pack sign FILE --key KEY\n"
     "\n"
     "The maker's side of signed updates (Ed25519).\n"
     "\n"
     "  --new-key KEY   makes a key pair: the secret key goes into KEY (created\n"
     "                  readable by its owner only, never replaced); the public key\n"
     "                  is printed as the [update] setting for the machines\n"
     "  FILE --key KEY  prints the signature= line for the update information file\n"
     "                  that announces FILE as the new release\n"},
    {"machine",
     "usage: quivox-pack machine DIR [--boot C] [--os2 4.5] [--fixpak N] [--fpk N]\n"
     "                           [--no-level] [--free-mb N] [--installed]\n"
     "                           [--loaded MODULE]... [--ftp yes|no|library-only]\n"
     "\n"
     "Writes a sample OS/2 machine: DIR/machine.ini (for QUIVOX_MACHINE) and the\n"
     "boot drive's folder.\n"
     "\n"
     "  --boot C        boot drive letter\n"
     "  --os2 V         3, 4, 4.5, 2.11 or 0x40\n"
     "  --fixpak N      FixPak level in SYSLEVEL.OS2\n"
     "  --fpk N         also a SYSLEVEL.FPK with this level\n"
     "  --no-level      no level files\n"
     "  --free-mb N     free space on the boot drive\n"
     "  --installed     the product's driver file is already installed\n"
     "  --loaded MODULE a module the machine reports as loaded (repeatable)\n"
     "  --ftp WHAT      yes, no or library-only\n"},
    {"desktop",
     "usage: quivox-pack desktop MACHINE.ini\n"
     "\n"
     "Prints the desktop's object tree of a sample machine.\n"},
    {"detect",
     "usage: quivox-pack detect [--table driver.tab] [--pci sysfs|none|LIST]\n"
     "\n"
     "What the installer's welcome page sees on this machine: the PCI functions,\n"
     "the primary display adapter and, with a table, the adapter check's result.\n"
     "\n"
     "  --table FILE    a device table to check the adapter against\n"
     "  --pci SOURCE    sysfs, none, or a list of devices\n"},
};
}  // namespace

// Looks a name up by exact, case-sensitive comparison: "build" finds its text, while "Build" or an
// unlisted name returns nullptr, which callers take to mean the command has no full usage. name
// must not be null, since it goes straight to strcmp.
const char* CommandHelp(const char* name) {
  for (const Help& h : kHelp)
    if (!std::strcmp(h.name, name)) return h.text;
  // Returns nullptr for any name not in the table.
  return nullptr;
}
