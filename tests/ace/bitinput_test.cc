/*
 * Checks that BitInput reads a byte stream as 32-bit little-endian words, taken from their top bit
 * down, both from memory and when refilled through a PackedSource callback. It also checks that a
 * refill shorter than asked keeps the old words and flags an overrun once reads pass the delivered
 * bits. FromStream serves those refills from the shared stream vector, which each refill test
 * fills and rewinds first. The last test checks that the CRC helper returns its register without
 * the final inversion.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ace/bitinput.h"
#include "ace/crc.h"

namespace {
std::vector<uint8_t> stream;
size_t streamAt = 0;
// Copies at most n bytes from streamAt and advances it; once the vector is used up it returns 0.
size_t FromStream(void*, uint8_t* to, size_t n) {
  size_t k = std::min(n, stream.size() - streamAt);
  std::memcpy(to, stream.data() + streamAt, k);
  streamAt += k;
  return k;
}

// The first four bytes form 0x12345678, read top down: 4 bits give 1, the next 21 are the top of
// 0x2345678, and the last 7 are its low bits. The next word, 0x800000FF, starts with a 1.
TEST(BitInput, WordsAreLittleEndianReadFromTheTop) {
  const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12, 0xFF, 0x00, 0x00, 0x80};
  BitInput in;
  in.StartFromMemory(bytes, sizeof bytes);
  EXPECT_EQ(in.Peek(8), 0x12u);
  EXPECT_EQ(in.Read(4), 0x1u);
  EXPECT_EQ(in.Read(21), 0x2345678u >> 7);
  EXPECT_EQ(in.Read(7), 0x78u & 0x7F);
  EXPECT_EQ(in.Read(1), 1u);  // top bit of 0x800000FF
}

TEST(BitInput, RefillsContinueTheStreamSeamlessly) {
  // A counter in every 16 bits; read across several refills in odd steps.
  stream.clear();
  // 20000 two-byte counters make 40000 bytes, far more than one refill.
  for (uint32_t i = 0; i < 20000; ++i) {
    stream.push_back(uint8_t(i));
    stream.push_back(uint8_t(i >> 8));
  }
  streamAt = 0;
  BitInput in;
  in.Start(PackedSource(FromStream, nullptr));
  // Bit k of the stream, in its own order, for reference.
  auto bitAt = [](uint64_t k) {
    uint64_t word = k / 32;
    uint32_t w = stream[4 * word] | stream[4 * word + 1] << 8 | stream[4 * word + 2] << 16 |
                 uint32_t(stream[4 * word + 3]) << 24;
    return (w >> (31 - k % 32)) & 1;
  };
  uint64_t at = 0;
  // Step 0 checks that an empty read returns 0. The loop stops 21 bits before the end, so no read
  // passes the data.
  const int steps[] = {1, 21, 7, 13, 0, 19, 3};
  for (int i = 0; at + 21 < stream.size() * 8; ++i) {
    int n = steps[i % 7];
    uint32_t expect = 0;
    for (int b = 0; b < n; ++b) expect = expect << 1 | bitAt(at + b);
    ASSERT_EQ(in.Read(n), expect) << "at bit " << at;
    at += n;
    ASSERT_FALSE(in.Overrun());
  }
}

TEST(BitInput, ShortRefillKeepsOldWordsAndMarksOverrun) {
  // The source holds 4096 bytes, then 10 more, and then runs dry, so the refill gets fewer bytes
  // than it asks for.
  stream.assign(4096, 0x11);
  stream.insert(stream.end(), 10, 0xAB);
  streamAt = 0;
  BitInput in;
  in.Start(PackedSource(FromStream, nullptr));
  for (int i = 0; i < 1022; ++i) in.Skip(16), in.Skip(16);  // into the refill
  EXPECT_EQ(in.index, 0);
  EXPECT_EQ(in.word[2], 0xABABABABu);  // 10 new bytes: words 2, 3 and half of 4
  EXPECT_EQ(in.word[4], 0x1111ABABu);
  EXPECT_EQ(in.word[5], 0x11111111u);  // not delivered: the old contents
  for (int i = 0; i < 9; ++i) in.Skip(16);
  EXPECT_FALSE(in.Overrun());  // 8 kept + 10 new bytes = 144 bits, 144 consumed
  in.Skip(1);
  EXPECT_TRUE(in.Overrun());
}

TEST(Crc, RegisterIsNotInvertedAtTheEnd) {
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // The expected value is the complement of the CRC-32 check value of the nine digits, because the
  // register is not inverted. Zero bytes leave 0xFFFFFFFF, the start value, and updating in two
  // pieces gives the same result as one.
  EXPECT_EQ(Crc32Update(kCrcStart, check, 9), ~0xCBF43926u);
  EXPECT_EQ(Crc32Update(kCrcStart, check, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Crc32Update(Crc32Update(kCrcStart, check, 4), check + 4, 5), ~0xCBF43926u);
}
}  // namespace
