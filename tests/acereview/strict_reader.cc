#include "acereview/strict_reader.h"

#include <algorithm>
#include <cstring>

namespace acereview {
namespace {

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// The word buffer with its refill at word 1022; bytes not delivered keep
// what the buffer held before.
struct Bits {
  uint8_t buf[4096] = {};
  int word = 0, bit = 0;
  const uint8_t* data = nullptr;
  size_t left = 0;        // packed bytes not yet taken into the buffer
  uint64_t consumed = 0;  // bits skipped so far
  uint64_t available = 0; // bits of packed data

  uint32_t Word(int i) const { return Le32(buf + 4 * i); }
  uint32_t Code() const { return bit ? Word(word) << bit | Word(word + 1) >> (32 - bit) : Word(word); }
  uint32_t Peek(int n) const { return Code() >> (32 - n); }
  void Take(uint8_t* to, size_t n) {
    n = std::min(n, left);
    std::memcpy(to, data, n);
    data += n;
    left -= n;
  }
  void Start(const uint8_t* p, size_t n) {
    data = p;
    left = n;
    available = uint64_t(n) * 8;
    consumed = 0;
    word = bit = 0;
    Take(buf, 4096);
  }
  void Skip(int n) {
    consumed += uint64_t(n);
    bit += n;
    word += bit / 32;
    bit %= 32;
    if (word == 1022) {
      word = 0;
      std::memmove(buf, buf + 4088, 8);
      Take(buf + 8, 4088);
    }
  }
  uint32_t Read(int n) {
    const uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
};

bool BuildTable(int B, int N, uint8_t* lengths, uint16_t* table) {
  uint8_t keys[300];
  uint16_t order[300];
  for (int k = 0; k <= N; ++k) keys[k] = lengths[k], order[k] = uint16_t(k);
  if (N > 0) SortKeys(keys, order, 0, N);
  keys[N + 1] = 0;
  int count = 0;
  while (keys[count]) ++count;
  if (count < 2) {
    lengths[order[0]] = 1;
    if (count == 0) count = 1;
  }
  uint32_t pos = 0;
  for (int i = count - 1; i >= 0; --i) {
    if (pos == (1u << B)) return true;
    if (keys[i] > B) return false;
    const uint32_t step = 1u << (B - keys[i]);
    if (pos + step > (1u << B)) return false;
    for (uint32_t k = 0; k < step; ++k) table[pos + k] = order[i];
    pos += step;
  }
  return true;
}

bool ReadTable(Bits& in, int B, uint16_t* table, uint8_t* lengths, int M) {
  std::fill(lengths, lengths + M + 1, 0);
  std::fill(table, table + (1 << B), 0);
  int N = int(in.Read(9));
  if (N > M) N = M;
  const int L = int(in.Read(4)), U = int(in.Read(4));
  uint8_t widths[16] = {};
  for (int k = 0; k <= U; ++k) widths[k] = uint8_t(in.Read(3));
  if (!BuildTable(7, U, widths, table)) return false;
  for (int i = 0; i <= N;) {
    const int w = table[in.Peek(7)];
    in.Skip(widths[w]);
    if (w < U) {
      lengths[i++] = uint8_t(w);
    } else {
      for (int r = int(in.Read(4)) + 4; r > 0 && i <= N; --r) lengths[i++] = 0;
    }
  }
  if (U > 0)
    for (int k = 1; k <= N; ++k) lengths[k] = uint8_t((lengths[k] + lengths[k - 1]) % U);
  for (int k = 0; k <= N; ++k)
    if (lengths[k]) lengths[k] = uint8_t(lengths[k] + L);
  return BuildTable(B, N, lengths, table);
}

struct Lz {
  std::vector<uint8_t> window = std::vector<uint8_t>(size_t(1) << 20, 0);
  uint32_t pos = 0;
  bool first = true;
  Bits in;
  uint16_t mainTable[2048], lenTable[2048];
  uint8_t mainLen[283], lenLen[256];
};

void DecodeEntry(Lz& z, const uint8_t* packed, size_t packedSize, uint32_t size, bool solid,
                 Bytes& out, std::vector<std::string>& faults, const std::string& name) {
  (void)solid;
  const uint32_t mask = uint32_t(z.window.size() - 1);
  uint32_t recent[4] = {}, blockCount = 0;
  int ring = 0;
  z.in.Start(packed, packedSize);
  uint64_t produced = 0;
  auto put = [&](uint8_t b) {
    z.window[z.pos] = b;
    z.pos = (z.pos + 1) & mask;
    out.push_back(b);
    ++produced;
  };
  while (produced < size) {
    if (blockCount == 0) {
      if (!ReadTable(z.in, 11, z.mainTable, z.mainLen, 282) ||
          !ReadTable(z.in, 11, z.lenTable, z.lenLen, 255)) {
        faults.push_back(name + ": a code table cannot be built");
        return;
      }
      blockCount = z.in.Read(15);
    }
    const int s = z.mainTable[z.in.Peek(11)];
    z.in.Skip(z.mainLen[s]);
    blockCount = (blockCount - 1) & 0xFFFF;
    if (s < 256) {
      put(uint8_t(s));
      continue;
    }
    uint32_t d, base;
    if (s < 260) {
      const int k = s - 256;
      d = recent[(ring - k) & 3];
      for (int c = k; c >= 1; --c) recent[(ring - c) & 3] = recent[(ring - c + 1) & 3];
      recent[ring] = d;
      base = k < 2 ? 2 : 3;
    } else {
      const int b = s - 260;
      d = b <= 1 ? uint32_t(b) : (1u << (b - 1)) + z.in.Read(b - 1);
      ring = (ring + 1) & 3;
      recent[ring] = d;
      base = d <= 255 ? 2 : d <= 8191 ? 3 : 4;
    }
    const int l = z.lenTable[z.in.Peek(11)];
    z.in.Skip(z.lenLen[l]);
    uint32_t src = (z.pos - d - 1) & mask;
    for (uint32_t i = 0; i < base + uint32_t(l); ++i) {
      put(z.window[src]);
      src = (src + 1) & mask;
    }
  }
  if (produced > size) faults.push_back(name + ": the last match runs past the entry's size");
  if (z.in.consumed > z.in.available) faults.push_back(name + ": bits read past the packed data");
}

std::string DecodeCommentText(const uint8_t* packed, size_t c, size_t room, std::vector<std::string>& faults) {
  if (c == 0) return "";
  Bits in;
  in.Start(packed, std::min<size_t>(c, 4096));
  size_t size = in.Read(15);
  if (size >= room) {
    faults.push_back("a comment longer than its room");
    size = room - 1;
  }
  uint16_t table[2048];
  uint8_t lengths[283];
  if (!ReadTable(in, 11, table, lengths, 282)) {
    faults.push_back("a comment's code table cannot be built");
    return "";
  }
  std::string text(size, '\0');
  uint16_t slots[511] = {};
  size_t j = 0;
  for (size_t i = 0; i < size;) {
    if (i > 1) {
      const size_t slot = size_t(uint8_t(text[i - 2])) + uint8_t(text[i - 1]);
      j = slots[slot];
      slots[slot] = uint16_t(i);
    }
    const int s = table[in.Peek(11)];
    in.Skip(lengths[s]);
    if (s <= 255) {
      text[i++] = char(s);
    } else {
      for (int n = s - 254; n > 0 && i < size; --n) text[i++] = text[j++];
    }
  }
  if (in.consumed > in.available) faults.push_back("a comment reads past its packed bytes");
  return text.substr(0, std::strlen(text.c_str()));
}

}  // namespace

ReadArchive ReadStrictly(const Bytes& a) {
  ReadArchive r;
  Lz lz;
  size_t at = 0;
  bool sawMain = false;
  while (at + 4 <= a.size()) {
    const uint32_t crc = Le16(&a[at]), size = Le16(&a[at + 2]);
    if (at + 4 + size > a.size()) {
      r.faults.push_back("a header is cut at offset " + std::to_string(at));
      return r;
    }
    const uint8_t* b = &a[at + 4];
    if ((Crc(b, size) & 0xFFFF) != crc) r.faults.push_back("header CRC at offset " + std::to_string(at));
    if (size < 3) {
      r.faults.push_back("a header body under 3 bytes");
      return r;
    }
    const uint8_t type = b[0];
    const uint32_t flags = Le16(b + 1);
    const uint32_t add = (flags & 1) && size >= 7 ? Le32(b + 3) : 0;
    const uint8_t* data = b + size;
    if (at + 4 + size + add > a.size()) {
      r.faults.push_back("a data area runs past the archive");
      return r;
    }
    const size_t kept = std::min<size_t>(size, 2039);
    if (type == 0) {
      if (size < 27 || std::memcmp(b + 3, "**ACE**", 7) != 0) r.faults.push_back("a broken main header");
      sawMain = true;
      r.solid = flags & 0x8000;
      r.creationTime = Le32(b + 14);
      const size_t at2 = 27 + b[26];
      if ((flags & 2) && at2 + 2 <= kept) {
        const size_t c = Le16(b + at2);
        r.comment = DecodeCommentText(b + at2 + 2, std::min(c, kept - at2 - 2), 2039 - (at2 + 2), r.faults);
      }
    } else if (type == 1) {
      if (!sawMain) r.faults.push_back("a file entry before the main header");
      if (size < 31) {
        r.faults.push_back("a file header under 31 bytes");
        return r;
      }
      ReadEntry e;
      e.flags = uint16_t(flags);
      const uint32_t unpacked = Le32(b + 7);
      e.time = Le32(b + 11);
      e.attributes = Le32(b + 15);
      const uint32_t stored = Le32(b + 19);
      e.method = b[23];
      const uint32_t nameLength = Le16(b + 29);
      if (31 + nameLength > kept) r.faults.push_back("a name the header record cuts");
      const size_t n = std::min<size_t>(nameLength, kept - 31);
      e.name.assign(reinterpret_cast<const char*>(b + 31), n);
      e.name = e.name.substr(0, std::strlen(e.name.c_str()));
      if ((flags & 2) && 31 + nameLength + 2 <= kept) {
        const size_t c = Le16(b + 31 + nameLength);
        const size_t start = 31 + nameLength + 2;
        e.comment = DecodeCommentText(b + start, std::min(c, kept - start), 2039 - start, r.faults);
      }
      if (flags & 0x6000) r.faults.push_back(e.name + ": encrypted or continued");
      if (!r.solid || lz.first) lz.pos = 0;
      lz.first = false;
      if (e.method == 0) {
        e.data.assign(data, data + std::min(add, unpacked));
        if (add != unpacked) r.faults.push_back(e.name + ": stored sizes differ");
        for (uint8_t byte : e.data) {
          lz.window[lz.pos] = byte;
          lz.pos = (lz.pos + 1) & uint32_t(lz.window.size() - 1);
        }
      } else if (e.method == 1) {
        if ((Le16(b + 25) & 15) + 10 > 20) r.faults.push_back(e.name + ": dictionary above 1 MiB");
        if (unpacked) DecodeEntry(lz, data, add, unpacked, r.solid, e.data, r.faults, e.name);
      } else {
        r.faults.push_back(e.name + ": unknown method");
      }
      if (Crc(e.data) != stored) r.faults.push_back(e.name + ": CRC mismatch");
      r.entries.push_back(e);
    }
    at += 4 + size + add;
  }
  if (at != a.size()) r.faults.push_back("bytes after the last header");
  if (!sawMain) r.faults.push_back("no main header");
  return r;
}

}  // namespace acereview
