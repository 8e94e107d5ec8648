/*
 * Assembles ACE test archives by hand. BitSink packs bits into words, CodesFor and PutCodeTable
 * turn code lengths into canonical codes and their coded table, and LzStream writes a method-1
 * block through those codes while replaying each literal and copy into a window, so out holds what
 * a decoder should give. RawHeader frames the bodies built by MainHeader and Entry.
 */
#include "acereview/assembler.h"

#include <algorithm>
#include <stdexcept>

namespace acereview {

// Bitwise reflected CRC-32 with polynomial 0xEDB88320; 0u - (reg & 1) is all ones when the low bit
// is set, and the register is returned without a final inversion.
uint32_t Crc(const uint8_t* p, size_t n, uint32_t reg) {
  for (size_t i = 0; i < n; ++i) {
    reg ^= p[i];
    for (int k = 0; k < 8; ++k) reg = (reg >> 1) ^ (0xEDB88320u & (0u - (reg & 1)));
  }
  return reg;
}

// Bits go in most significant first; each full word is written low byte first, so a single 1 bit
// followed by 31 zeros comes out as 00 00 00 80.
void BitSink::Put(uint32_t value, int count) {
  for (int k = count - 1; k >= 0; --k) {
    word = (word << 1) | ((value >> k) & 1);
    if (++used == 32) {
      for (int b = 0; b < 4; ++b) bytes.push_back(uint8_t(word >> (8 * b)));
      word = 0;
      used = 0;
    }
  }
}

Bytes BitSink::Finish() {
  if (used) Put(0, 32 - used);
  return bytes;
}

// Quicksort into descending key order that swaps order along with keys; two-element ranges are
// settled by one compare, and equal keys keep whatever order the partitioning leaves, which
// CodesFor then follows.
void SortKeys(uint8_t* keys, uint16_t* order, int left, int right) {
  auto swap = [&](int a, int b) {
    std::swap(keys[a], keys[b]);
    std::swap(order[a], order[b]);
  };
  uint8_t pivot = keys[right];
  int i = left, j = right;
  do {
    while (keys[i] > pivot) i++;
    while (keys[j] < pivot) j--;
    if (i <= j) {
      swap(i, j);
      i++;
      j--;
    }
  } while (i < j);
  if (left < j) {
    if (left < j - 1)
      SortKeys(keys, order, left, j);
    else if (keys[left] < keys[j])
      swap(left, j);
  }
  if (i < right) {
    if (i < right - 1)
      SortKeys(keys, order, i, right);
    else if (keys[i] < keys[right])
      swap(i, right);
  }
}

// Canonical codes in a table of 2^bits entries: lengths are sorted descending and codes handed out
// from the shortest, each taking 2^(bits-len) entries. With bits 3 and lengths {3,3,2,1}, symbol 3
// gets 0, symbol 2 gets 10, symbol 1 110 and symbol 0 111. Incomplete sets pass; over-subscribed
// ones throw.
std::vector<uint32_t> CodesFor(const std::vector<uint8_t>& lengths, int bits) {
  int n = 0;
  for (size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s]) n = int(s);
  std::vector<uint8_t> keys(lengths.begin(), lengths.begin() + n + 1);
  // The zero sentinel stops the count of non-zero lengths below.
  keys.push_back(0);
  std::vector<uint16_t> order(size_t(n) + 2);
  for (int k = 0; k <= n + 1; ++k) order[size_t(k)] = uint16_t(k);
  if (n > 0) SortKeys(keys.data(), order.data(), 0, n);
  int count = 0;
  while (keys[size_t(count)]) ++count;
  std::vector<uint32_t> codes(lengths.size(), 0);
  uint32_t pos = 0;
  for (int i = count - 1; i >= 0; --i) {
    const int len = keys[size_t(i)];
    codes[order[size_t(i)]] = pos >> (bits - len);
    pos += 1u << (bits - len);
  }
  if (pos > (1u << bits)) throw std::logic_error("over-subscribed lengths in a test");
  return codes;
}

// Writes N in 9 bits, the offset and the run symbol U in 4 bits each, one 3-bit width per width
// symbol 0..U, all equal so the width code is flat, then each value as its difference from the
// previous one modulo U, with 4 to 19 repeats sent as U plus a 4-bit count minus 4.
void PutCodeTable(BitSink& out, const std::vector<uint8_t>& lengths, const TableForm& form) {
  int n = 0, top = 0;
  for (size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s]) {
      n = int(s);
      top = std::max(top, lengths[s] - form.offset);
    }
  const int U = form.runSymbol >= 0 ? form.runSymbol : top + 1;
  std::vector<int> values(size_t(n) + 1);
  for (int k = 0; k <= n; ++k) values[size_t(k)] = lengths[size_t(k)] ? lengths[size_t(k)] - form.offset : 0;

  // Width code: the same width for every width symbol 0..U.
  int width = 1;
  while ((1 << width) < U + 1) ++width;
  std::vector<uint8_t> widthLengths(size_t(U) + 1, uint8_t(width));
  const std::vector<uint32_t> widthCodes = CodesFor(widthLengths, 7);

  out.Put(uint32_t(form.declaredN >= 0 ? form.declaredN : n), 9);
  out.Put(uint32_t(form.offset), 4);
  out.Put(uint32_t(U), 4);
  for (int k = 0; k <= U; ++k) out.Put(uint32_t(width), 3);
  auto putWidth = [&](int w) { out.Put(widthCodes[size_t(w)], width); };
  int prev = 0;
  for (int k = 0; k <= n;) {
    // With U 5, previous value 3 and value 1, delta is ((1 - 3) % 5 + 5) % 5 = 3.
    const int delta = ((values[size_t(k)] - prev) % U + U) % U;
    if (delta == 0 && form.useRuns) {
      int run = 0;
      while (k + run <= n && values[size_t(k + run)] == prev) ++run;
      if (run >= 4) {
        const int take = std::min(run, 19);
        putWidth(U);
        out.Put(uint32_t(take - 4), 4);
        k += take;
        continue;
      }
    }
    putWidth(delta);
    prev = values[size_t(k)];
    ++k;
  }
}

// A caller's window and position let several streams share one history; otherwise a 1 MiB window
// is owned. The size must be a power of two for the mask.
LzStream::LzStream(std::vector<uint8_t>* w, uint32_t* p) : window(w), pos(p) {
  if (!window) {
    ownWindow.assign(size_t(1) << 20, 0);
    window = &ownWindow;
  }
  if (!pos) pos = &ownPos;
}

// Tables are resized to 283 main and 256 length symbols and written main first, then the 15-bit
// symbol count, so 32768 is written as 0.
void LzStream::Block(const std::vector<uint8_t>& m, const std::vector<uint8_t>& l, uint32_t count) {
  mainLengths = m;
  lenLengths = l;
  mainLengths.resize(283);
  lenLengths.resize(256);
  PutCodeTable(bits, mainLengths);
  PutCodeTable(bits, lenLengths);
  bits.Put(count & 0x7FFF, 15);
  mainCodes = CodesFor(mainLengths, 11);
  lenCodes = CodesFor(lenLengths, 11);
}

void LzStream::Literal(uint8_t b) {
  bits.Put(mainCodes[b], mainLengths[b]);
  const uint32_t mask = uint32_t(window->size() - 1);
  (*window)[*pos] = b;
  *pos = (*pos + 1) & mask;
  out.push_back(b);
}

void LzStream::PutLength(uint32_t length, uint32_t base) {
  const uint32_t l = length - base;
  if (l > 255 || !lenLengths[l]) throw std::logic_error("length without a code in a test");
  bits.Put(lenCodes[l], lenLengths[l]);
}

// Byte by byte, so a distance shorter than the length repeats recent output: d 0 with length 5
// repeats the last byte five times.
void LzStream::Copy(uint32_t d, uint32_t length) {
  const uint32_t mask = uint32_t(window->size() - 1);
  uint32_t src = (*pos - d - 1) & mask;
  for (uint32_t i = 0; i < length; ++i) {
    const uint8_t b = (*window)[src];
    (*window)[*pos] = b;
    out.push_back(b);
    src = (src + 1) & mask;
    *pos = (*pos + 1) & mask;
  }
}

// d 0 and 1 take symbols 260 and 261; a larger d takes 260 plus its bit count and sends d -
// 2^(b-1) in b-1 extra bits. For d 300: b 9, symbol 269, extra value 44, length base 3.
void LzStream::NewDistance(uint32_t d, uint32_t length) {
  int b = 0;
  if (d < 2)
    b = int(d);
  else
    while ((d >> b) != 0) ++b;  // d lies in [2^(b-1), 2^b)
  const int symbol = 260 + b;
  if (!mainLengths[size_t(symbol)]) throw std::logic_error("distance class without a code in a test");
  bits.Put(mainCodes[size_t(symbol)], mainLengths[size_t(symbol)]);
  if (b >= 2) bits.Put(d - (1u << (b - 1)), b - 1);
  const uint32_t base = d <= 255 ? 2 : d <= 8191 ? 3 : 4;
  PutLength(length, base);
  ring = (ring + 1) & 3;
  recent[ring] = d;
  Copy(d, length);
}

// Reusing the k-th newest distance moves it to the newest slot and pushes the newer ones back:
// newest-first A, B, C, D with k 2 becomes C, A, B, D.
void LzStream::Reuse(int k, uint32_t length) {
  bits.Put(mainCodes[size_t(256 + k)], mainLengths[size_t(256 + k)]);
  PutLength(length, k < 2 ? 2 : 3);
  const uint32_t d = recent[(ring - k) & 3];
  for (int c = k; c >= 1; --c) recent[(ring - c) & 3] = recent[(ring - c + 1) & 3];
  recent[ring] = d;
  Copy(d, length);
}

std::vector<uint8_t> FlatLengths(int symbols, int used, int width, int first) {
  std::vector<uint8_t> l(size_t(symbols), 0);
  for (int s = first; s < first + used && s < symbols; ++s) l[size_t(s)] = uint8_t(width);
  return l;
}

namespace {
void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
}  // namespace

// The low 16 bits of the body CRC, changed by 0x5A5A when a bad CRC is wanted, then the 16-bit
// body size.
Bytes RawHeader(const Bytes& body, bool badCrc) {
  Bytes out;
  Put16(out, (Crc(body) & 0xFFFF) ^ (badCrc ? 0x5A5A : 0));
  Put16(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes MainHeader(const MainHeaderSpec& m) {
  Bytes b;
  b.push_back(0);
  Put16(b, m.flags | (m.comment.empty() ? 0 : 0x0002) | (m.auth.empty() ? 0 : 0x1000));
  for (char c : std::string("**ACE**")) b.push_back(uint8_t(c));
  b.push_back(10);
  b.push_back(12);
  b.push_back(1);
  b.push_back(m.volume);
  Put32(b, m.time);
  b.insert(b.end(), 8, 0);
  b.push_back(uint8_t(m.auth.size()));
  b.insert(b.end(), m.auth.begin(), m.auth.end());
  if (!m.comment.empty()) {
    Put16(b, uint32_t(m.comment.size()));
    b.insert(b.end(), m.comment.begin(), m.comment.end());
  }
  return RawHeader(b, m.badCrc);
}

Bytes Entry(const EntrySpec& e) {
  Bytes b;
  b.push_back(1);
  Put16(b, e.flags | (e.comment.empty() ? 0 : 0x0002));
  // packedField, when not negative, overrides the stored size so it can disagree with the data
  // that follows.
  Put32(b, e.packedField >= 0 ? uint32_t(e.packedField) : uint32_t(e.packed.size()));
  Put32(b, e.unpacked);
  Put32(b, e.time);
  Put32(b, e.attributes);
  Put32(b, e.crc);
  b.push_back(e.method);
  b.push_back(3);
  Put16(b, e.parameters);
  Put16(b, 0);
  Put16(b, uint32_t(e.name.size()));
  b.insert(b.end(), e.name.begin(), e.name.end());
  if (!e.comment.empty()) {
    Put16(b, uint32_t(e.comment.size()));
    b.insert(b.end(), e.comment.begin(), e.comment.end());
  }
  Bytes out = RawHeader(b, e.badCrc);
  out.insert(out.end(), e.packed.begin(), e.packed.end());
  return out;
}

Bytes PackComment(const std::vector<uint16_t>& symbols, uint32_t size) {
  std::vector<uint8_t> lengths(283, 0);
  int distinct = 0;
  for (uint16_t s : symbols)
    if (!lengths[s]) lengths[s] = 1, ++distinct;
  // Every distinct symbol gets one width, the smallest with 2^width at least the count, so 5
  // distinct symbols take 3 bits each.
  int width = 1;
  while ((1 << width) < distinct) ++width;
  for (auto& l : lengths)
    if (l) l = uint8_t(width);
  BitSink bits;
  bits.Put(size, 15);
  PutCodeTable(bits, lengths);
  const std::vector<uint32_t> codes = CodesFor(lengths, 11);
  for (uint16_t s : symbols) bits.Put(codes[s], lengths[s]);
  return bits.Finish();
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

EntrySpec StoredSpec(const std::string& name, const std::string& text) {
  EntrySpec e;
  e.name = name;
  e.method = 0;
  e.packed = Str(text);
  e.unpacked = uint32_t(text.size());
  e.crc = Crc(e.packed);
  return e;
}

}  // namespace acereview
