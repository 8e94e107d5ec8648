// quivox-pack list FILE: the packages and entries of an archive or installer.
#include <cstdio>
#include <string>

#include "ace/decompressor.h"
#include "ace/reader.h"
#include "archive_input.h"
#include "command.h"

namespace {
// Decodes a packed DOS date-time: year since 1980 in bits 25-31, month in 21-24, day in 16-20,
// hour in 11-15, minute in 5-10 and seconds/2 in 0-4. For example, fields 44, 3, 15, 10, 30, 7
// give "2024-03-15 10:30:14".
std::string DosStamp(uint32_t t) {
  char s[32];
  std::snprintf(s, sizeof s, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (t >> 25), (t >> 21) & 15,
                (t >> 16) & 31, (t >> 11) & 31, (t >> 5) & 63, (t & 31) * 2);
  return s;
}

std::string Method(const AceHeader& h) {
  // Encryption is checked first, so an encrypted entry shows as "encrypted" whatever its method.
  if (h.flags & kFlagEncrypted) return "encrypted";
  if (h.file.method == 0) return "stored";
  // The low nibble of parameters selects a dictionary of 1 << (nibble + 10) bytes, shown in K: a
  // nibble of 5 gives 32768 bytes, which prints as "lz77/32K".
  if (h.file.method == 1) return "lz77/" + std::to_string(1 << ((h.file.parameters & 15) + 10) >> 10) + "K";
  return "method " + std::to_string(h.file.method);
}

void PrintComment(const ArchiveReader& reader, const char* indent) {
  ByteView packed = reader.Comment();
  // Entries and archives without a comment print nothing.
  if (!packed.data) return;
  char text[kHeaderKeep];
  // The decoded text must fit the fixed buffer, so the limit passed is kHeaderKeep less the
  // comment's offset.
  DecodeComment(packed.data, packed.size, kHeaderKeep - reader.CommentOffset(), text);
  std::printf("%scomment: %s\n", indent, text);
}

// Walks one archive's headers; false when it is damaged.
bool ListArchive(const PackageRange& p) {
  ArchiveReader reader(SelectPackage(p));
  if (!reader.FindMainHeader()) {
    std::printf("  no main header: not a valid archive\n");
    return false;
  }
  const ArchiveFacts& facts = reader.facts();
  std::printf("  %s%s, volume %u, created %s\n", facts.solid ? "solid" : "not solid",
              facts.multiVolume ? ", multi-volume" : "", facts.volume,
              DosStamp(facts.creationTime).c_str());
  PrintComment(reader, "  ");
  std::printf("  %10s %10s %6s  %-10s %-19s  %s\n", "size", "packed", "ratio", "method", "date", "name");
  uint64_t size = 0, packed = 0;
  int files = 0;
  // Only file headers are listed and counted; other header types are skipped.
  while (reader.ReadHeader(true)) {
    const AceHeader& h = reader.header();
    if (h.type != kHeaderFile) continue;
    ByteView name = reader.Name();
    const AceFileHeader& f = h.file;
    // A zero unpacked size shows as 100% instead of dividing by zero; 400 packed of 1000 shows
    // 40.0%.
    double ratio = f.unpackedSize ? 100.0 * f.packedSize / f.unpackedSize : 100.0;
    // Directories show "directory" instead of a method and get a trailing backslash.
    std::printf("  %10u %10u %5.1f%%  %-10s %-19s  %.*s%s\n", f.unpackedSize, f.packedSize, ratio,
                (f.attributes & kAttributeDirectory) ? "directory" : Method(h).c_str(), DosStamp(f.time).c_str(),
                int(name.size), reinterpret_cast<const char*>(name.data),
                (f.attributes & kAttributeDirectory) ? "\\" : "");
    PrintComment(reader, "      ");
    // Totals are kept in 64 bits so that many 32-bit sizes can be summed.
    size += f.unpackedSize;
    packed += f.packedSize;
    ++files;
  }
  std::printf("  %10llu %10llu %5.1f%%  %d file entries\n", (unsigned long long)size,
              (unsigned long long)packed, size ? 100.0 * double(packed) / double(size) : 100.0, files);
  bool ok = true;
  if (const char* problem = WalkEndProblem(reader.lastEnd())) {
    std::printf("  damaged after %d entries at offset %lld: %s\n", files, (long long)reader.Tell(), problem);
    ok = false;
  }
  // A negative filesTotal is not compared.
  if (p.filesTotal >= 0 && p.filesTotal != files) {
    std::printf("  damaged: the package record announces %d files, the archive holds %d\n",
                p.filesTotal, files);
    ok = false;
  }
  return ok;
}

int RunList(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quivox-pack list FILE\n");
    return 2;
  }
  ArchiveInput input;
  std::string error;
  if (!OpenArchiveInput(argv[1], input, error)) {
    std::fprintf(stderr, "quivox-pack list: %s\n", error.c_str());
    return 1;
  }
  bool ok = true;
  for (const PackageRange& p : input.packages) {
    // Installer packages show their announced count and offset; a plain archive shows its file
    // name and length.
    if (input.installer)
      std::printf("%s: %d files in %d bytes at offset %d\n", PackageLabel(p).c_str(), p.filesTotal,
                  p.length, p.start);
    else
      std::printf("%s: %d bytes\n", argv[1], p.length);
    if (!p.problem.empty()) {
      std::printf("  damaged: %s\n", p.problem.c_str());
      ok = false;
      continue;
    }
    // ListArchive is called before `&& ok`, so it still runs for every package after an earlier
    // one failed.
    ok = ListArchive(p) && ok;
  }
  return ok ? 0 : 1;
}
}  // namespace

QUIVOX_PACK_COMMAND(list, "list", "list FILE (an .ace archive or an installer)", RunList);
