// Any bytes as a device table (after four bytes of adapter ids) must end in a
// result code, the same through a stream as from memory. The same bytes also
// go through the device list parser, which must refuse or accept, nothing else.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "hwdetect/hwdetect.h"
#include "os2/oemhlp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PciDeviceRecord adapter{};
  adapter.size = PCI_RECORD_SIZE;
  if (size >= 4) {
    std::memcpy(&adapter.header[0], data, 4);
    data += 4;
    size -= 4;
  }
  const char* bytes = reinterpret_cast<const char*>(data);

  int supported = -1;
  const int matched = MatchDeviceTableBytes(adapter, bytes, size, &supported);
  if (matched != 0 && matched != 1) __builtin_trap();
  if (matched == 1 && supported != 0 && supported != 1) __builtin_trap();

  if (size > 0) {
    std::string copy(bytes, size);
    std::FILE* stream = fmemopen(copy.data(), copy.size(), "rb");
    if (stream) {
      int streamSupported = -1;
      if (MatchDeviceTable(adapter, stream, &streamSupported) != matched) __builtin_trap();
      std::rewind(stream);
      const int status = AdapterStatusFor(adapter, stream);
      if (status > ADAPTER_SUPPORTED || status < ADAPTER_NO_TABLE || status == ADAPTER_NONE) __builtin_trap();
      std::fclose(stream);
    }
  }

  PciBus bus;
  std::string error;
  if (!ParsePciDeviceList(std::string_view(bytes, size), "fuzz.lst", bus, error) &&
      error.rfind("fuzz.lst:", 0) != 0)
    __builtin_trap();
  return 0;
}
