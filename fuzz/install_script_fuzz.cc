// Any bytes as an install script, and as a payload file searched for markers.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "payload/install_script.h"
#include "payload/payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParseInstallScript(reinterpret_cast<const char*>(data), size);

  // The first byte picks a marker length; the marker is taken from the data
  // itself so that hits happen.
  if (size == 0) return 0;
  const size_t length = data[0] % (kMaxMarkerLength + 2);
  std::string marker(reinterpret_cast<const char*>(data) + 1, std::min(length, size - 1));
  if (marker.find('\0') != std::string::npos) marker.resize(marker.find('\0'));
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (file == nullptr) return 0;
  PayloadStream = file;
  const int32_t found = FindMarker(marker.c_str());
  PayloadStream = nullptr;
  std::fclose(file);
  if (found >= 0 && (static_cast<size_t>(found) + marker.size() >= size ||
                     std::memcmp(data + found, marker.data(), marker.size()) != 0))
    __builtin_trap();
  return 0;
}
