// quivox-pack build: an installer from a product description. Everything the
// installer would trip over on the user's machine is refused here, with the
// line that causes it, before a single byte is written.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive_check.h"
#include "command.h"
#include "pack/ace_writer.h"
#include "pack/bounded_read.h"
#include "pack/payload_writer.h"
#include "pack/product_check.h"
#include "pack/product_description.h"
#include "progress_display.h"

namespace {
// Prints the message under the command's prefix and returns exit code 1, so a caller can write
// `return Fail(error)` and hand the result back as the command's exit status.
int Fail(const std::string& message) {
  std::fprintf(stderr, "quivox-pack build: %s\n", message.c_str());
  return 1;
}

// Builds the location prefix for a package's errors, such as "product.ini:12: [package 0] ", from
// the description's file name and the package's line and index, so every message about a package
// points at the line that causes it.
std::string Where(const ProductDescription& product, const ProductPackage& p) {
  return product.file + ":" + std::to_string(p.line) + ": [package " + std::to_string(p.index) + "] ";
}

// description is the one positional argument; stub and output are both required. strict only
// affects the cross-package reference check in Build, and quiet only affects the progress display.
struct Options {
  std::string description, stub, output;
  bool strict = false, quiet = false;
};

// Prints the findings; true when one of them stops the build.
bool Report(const std::vector<ProductFinding>& findings, bool strict) {
  // Every finding is printed before the result is returned, so the user sees all problems at once.
  // With strict set, each finding counts as a refusal: two warnings print without the "warning: "
  // prefix and return true. Without strict, the same two warnings print with the prefix and return
  // false.
  bool stop = false;
  for (const ProductFinding& f : findings) {
    const bool refusal = f.level == FindingLevel::kRefusal || strict;
    std::fprintf(stderr, "quivox-pack build: %s%s\n", refusal ? "" : "warning: ", f.message.c_str());
    stop |= refusal;
  }
  return stop;
}

// A ready archive: read with a ceiling, decoded whole, its count checked.
bool ReadyArchive(const ProductDescription& product, const ProductPackage& p, PayloadPackage& out,
                  std::vector<PackageFile>& files, std::string& error) {
  // The archive's bytes go straight into the payload package under the kMaxPackInput ceiling, and
  // the package's location is put in front of any read error.
  if (!ReadBoundedFile(p.archive, kMaxPackInput, "archive", out.archive, error)) {
    error = Where(product, p) + error;
    return false;
  }
  ArchiveCheck check;
  // The archive is then checked by path, which fills check with its entry count and entries, so a
  // damaged archive is refused here rather than in the installer.
  if (!TestReadyArchive(p.archive, check, error)) {
    error = Where(product, p) + error;
    return false;
  }
  // A negative p.files means 'files' was left out. For example, files = 12 against an archive of
  // 10 entries is refused, because the installer's progress is based on the announced count.
  if (p.files >= 0 && p.files != check.files) {
    error = Where(product, p) + "files = " + std::to_string(p.files) + ", but " + p.archive +
            " holds " + std::to_string(check.files) +
            " entries: the installer's progress would run wrong (leave 'files' out to take the count)";
    return false;
  }
  // The count always comes from the archive itself. The entries are moved into files so they can
  // be checked alongside folder packages.
  out.fileCount = check.files;
  files = std::move(check.entries);
  return true;
}

int Build(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    // hasValue guards the options that take a value: "--stub" as the last argument fails this test
    // and falls through to the unexpected-argument branch. A second positional argument is refused
    // too, because description is then already set.
    const bool hasValue = i + 1 < argc;
    if (!std::strcmp(argv[i], "--stub") && hasValue) o.stub = argv[++i];
    else if (!std::strcmp(argv[i], "-o") && hasValue) o.output = argv[++i];
    else if (!std::strcmp(argv[i], "--strict")) o.strict = true;
    else if (!std::strcmp(argv[i], "--quiet") || !std::strcmp(argv[i], "-q")) o.quiet = true;
    else if (argv[i][0] != '-' && o.description.empty()) o.description = argv[i];
    else {
      std::fprintf(stderr, "quivox-pack build: unexpected argument \"%s\" (see quivox-pack help build)\n",
                   argv[i]);
      // Exit code 2 marks a usage mistake; refusals of the input return 1.
      return 2;
    }
  }
  if (o.description.empty() || o.stub.empty() || o.output.empty()) {
    std::fprintf(stderr,
                 "usage: quivox-pack build PRODUCT.ini --stub STUB -o INSTALLER [--strict] [--quiet]\n");
    return 2;
  }

  ProductDescription product;
  std::string error;
  // Loading and checking are short-circuited: the check runs only on a description that loaded,
  // and the stub is read only after both succeed.
  if (!LoadProductDescription(o.description, product, error) ||
      !CheckProductDescription(product, error))
    return Fail(error);
  std::string stub;
  if (!ReadBoundedFile(o.stub, kMaxPackInput, "stub", stub, error) ||
      !CheckInstallerStub(stub, o.stub, error))
    return Fail(error);

  // First every check that costs little, so a mistake shows before packing.
  const size_t count = product.packages.size();
  // These three vectors run in parallel, indexed by package number. packages holds the payloads,
  // files holds the entry names and directory flags the checks look at, and folders holds the
  // inputs of folder packages waiting to be packed.
  std::vector<PayloadPackage> packages(count);
  std::vector<std::vector<PackageFile>> files(count);
  std::vector<std::vector<AceEntryInput>> folders(count);
  bool stop = false;
  for (size_t n = 0; n < count; ++n) {
    const ProductPackage& p = product.packages[n];
    if (!p.archive.empty()) {
      if (!ReadyArchive(product, p, packages[n], files[n], error)) return Fail(error);
    } else {
      if (!CollectProductFolder(product, p, folders[n], error)) return Fail(error);
      for (const AceEntryInput& e : folders[n]) files[n].push_back({e.name, e.directory});
    }
    // Each package's own checks run with strict off, so only refusal-level findings stop the
    // build. Every package is checked before the build stops, so the findings of all packages are
    // shown.
    stop |= Report(CheckPackageFiles(product, p, files[n]), false);
  }
  if (stop) return 1;
  // The cross-package references are checked against the files of all packages, and here --strict
  // turns warnings into refusals.
  if (Report(CheckProductReferences(product, files), o.strict)) return 1;

  // Packing starts only after every check has passed, so a refusal never costs packing time.
  ProgressDisplay display("quivox-pack build", o.quiet);
  for (size_t n = 0; n < count; ++n) {
    const ProductPackage& p = product.packages[n];
    // Ready archives already sit in packages[n], read by ReadyArchive.
    if (!p.archive.empty()) continue;
    display.Begin("package " + std::to_string(n), folders[n].size(), InputBytes(folders[n]));
    const bool packed = PackProductFolder(product, p, folders[n], display.Callback(), packages[n], error);
    // End closes the progress line before any error is printed.
    display.End();
    if (!packed) return Fail(error);
    // Frees a packed folder's input list before the next package is packed.
    folders[n].clear();
  }
  const std::string script = WriteInstallScript(product);
  // What goes wrong here concerns the installer as a whole: the product's heading names it.
  if (!WriteInstaller(stub, script, packages, o.output, error))
    return Fail(product.file + ":" + std::to_string(product.productLine) + ": " + error);
  std::printf("%s: %zu-byte install script, %zu package(s)\n", o.output.c_str(), script.size(), count);
  for (size_t n = 0; n < count; ++n)
    std::printf("  package %zu \"%s\": %d files, %zu bytes\n", n, product.packages[n].name.c_str(),
                packages[n].fileCount, packages[n].archive.size());
  return 0;
}
}  // namespace

QUIVOX_PACK_COMMAND(build, "build", "build PRODUCT.ini --stub STUB -o INSTALLER [--strict] [--quiet]", Build);
