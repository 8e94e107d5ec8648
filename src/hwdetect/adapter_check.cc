// The welcome page's question: is this machine's display adapter one of ours?
#include "hwdetect/hwdetect.h"
#include "os2/files.h"

int AdapterStatusFor(const PciDeviceRecord& adapter, std::FILE* table) {
  if (!table) return ADAPTER_NO_TABLE;
  int supported = 0;
  const int matched = MatchDeviceTable(adapter, table, &supported);
  // A table we cannot read whole is treated like one we cannot open: the
  // page says nothing rather than call a listed adapter unlisted.
  if (matched < 0) return ADAPTER_NO_TABLE;
  if (matched == 0) return ADAPTER_NOT_LISTED;
  return supported ? ADAPTER_SUPPORTED : ADAPTER_NOT_SUPPORTED;
}

int CheckDisplayAdapter(int argc, const char* const* argv) {
  if (argc < 2 || !argv || !argv[1]) return ADAPTER_NONE;
  // The adapter comes first: without one the table does not matter.
  const PciDeviceRecord* adapter = FindPrimaryDisplayAdapter();
  if (!adapter) return ADAPTER_NONE;
  std::FILE* table = Os2Fopen(argv[1], "rb");
  const int status = AdapterStatusFor(*adapter, table);
  if (table) std::fclose(table);
  return status;
}

const char* AdapterStatusText(int status) {
  switch (status) {
    case ADAPTER_SUPPORTED: return "adapter listed as supported";
    case ADAPTER_NOT_SUPPORTED: return "adapter listed as not supported";
    case ADAPTER_NOT_LISTED: return "adapter not listed";
    case ADAPTER_NONE: return "no adapter";
    case ADAPTER_NO_TABLE: return "table cannot be opened";
  }
  return "unknown result";
}
