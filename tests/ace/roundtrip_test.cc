// Archives from our writer come back byte for byte, in every mode.
#include <gtest/gtest.h>

#include "ace/harness.h"
#include "pack/ace_writer.h"
#include "payload/variables.h"

namespace {
using RoundTrip = AceHarness;

// Bytes come from a 13-letter alphabet, but past index 300 six draws in eight copy a byte from 1
// to 300 back, so the data has repeats for the matcher to find.
Bytes Sample(int seed, size_t size) {
  Bytes data(size);
  uint32_t x = uint32_t(seed) * 2654435761u + 7;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    data[i] = (x >> 29) < 6 && i > 300 ? data[i - 1 - (x >> 6) % 300] : uint8_t("etaoin shrdlu"[(x >> 24) % 13]);
  }
  return data;
}

TEST_F(RoundTrip, WriterOutputDecodesToTheSameFiles) {
  struct Mode {
    bool solid, store;
    int level;
    const char* comment;
  } modes[] = {{false, false, 5, ""}, {true, false, 5, "archive comment"}, {false, true, 0, ""},
               {true, false, 9, ""}, {true, false, 1, ""}};
  std::vector<AceEntryInput> entries;
  const size_t sizes[] = {0, 1, 5000, 300000, 70000};
  for (size_t k = 0; k < std::size(sizes); ++k) {
    AceEntryInput e;
    // Each name starts with the seven letters USERDIR, which the check below replaces by the
    // %USERPATH% value to find the placed file.
    e.name = "USERDIR\\sub\\f" + std::to_string(k);
    e.data = Sample(int(k), sizes[k]);
    e.useData = true;
    e.dosTime = 0x5A8B6C21 + uint32_t(k);
    if (k == 2) e.comment = "a file comment";
    entries.push_back(e);
  }
  for (const Mode& m : modes) {
    SCOPED_TRACE(testing::Message() << "solid " << m.solid << " store " << m.store << " level " << m.level);
    AceWriteOptions options;
    options.solid = m.solid;
    options.store = m.store;
    options.level = m.level;
    options.comment = m.comment;
    Bytes archive;
    int count = 0;
    std::string error;
    ASSERT_TRUE(WriteAceArchive(entries, options, archive, count, error)) << error;
    Load(archive);
    Extraction x = Extract();
    // The streamed text is evaluated only when the check fails, so front() is reached only when
    // messages is not empty.
    EXPECT_TRUE(x.messages.empty()) << x.messages.front();
    for (const AceEntryInput& e : entries) {
      std::string path = e.name;
      const char* userPath = VariableValue("%USERPATH%");
      path.replace(0, 7, userPath ? userPath : "");
      ASSERT_EQ(x.files.count(path), 1u) << path;
      EXPECT_TRUE(x.files[path] == e.data) << path;
      EXPECT_EQ(x.stamps[path], e.dosTime);
    }
    if (*m.comment) {
      ASSERT_FALSE(x.comments.empty());
      EXPECT_EQ(x.comments.front(), m.comment);
    }
  }
}
}  // namespace
