// Device handles. A handle is a small number from our own table, far above
// any host descriptor, so a device handle can never be mistaken for a file.
//
// An OEMHLP$ handle carries the bus that was read when it was opened: one
// enumeration sees one consistent machine even if the source file changes
// while it runs.
#include "os2/devices.h"

#include <strings.h>

#include <map>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include "os2/oemhlp.h"

namespace {

enum class DeviceKind { Oemhlp, Dos };

struct OpenDevice {
  DeviceKind kind;
  std::shared_ptr<const PciBus> bus;   // OEMHLP$ only
};

struct DeviceState {
  std::mutex lock;
  std::map<HFILE, OpenDevice> open;
  HFILE nextHandle = 0x7D000;
  int restarts = 0;
};
DeviceState& State() {
  static DeviceState state;
  return state;
}

constexpr ULONG IOCTL_DOSSYS = 0xD5;
constexpr ULONG DSK_REBOOT = 0xAB;

// "OEMHLP$", "\DEV\OEMHLP$", "/dev/oemhlp$": the device part of the name.
std::string_view DeviceName(std::string_view name) {
  if (name.size() > 5 && (name[0] == '\\' || name[0] == '/') && !strncasecmp(name.data() + 1, "DEV", 3) &&
      (name[4] == '\\' || name[4] == '/'))
    name.remove_prefix(5);
  return name;
}

bool Is(std::string_view name, const char* device) {
  return name.size() == std::strlen(device) && !strncasecmp(name.data(), device, name.size());
}

}  // namespace

APIRET DosOpen(const char* name, HFILE* handle, ULONG* action, ULONG, ULONG, ULONG openFlags, ULONG,
               void*) {
  if (!name || !handle) return ERROR_INVALID_PARAMETER;
  if (!(openFlags & OPEN_ACTION_OPEN_IF_EXISTS)) return ERROR_OPEN_FAILED;
  std::string_view device = DeviceName(name);
  OpenDevice opened{DeviceKind::Dos, nullptr};
  if (Is(device, "OEMHLP$")) {
    auto bus = std::make_shared<PciBus>();
    if (APIRET rc = LoadCurrentPciBus(*bus)) return rc;
    opened = OpenDevice{DeviceKind::Oemhlp, std::move(bus)};
  } else if (!Is(device, "DOS$")) {
    return ERROR_FILE_NOT_FOUND;
  }
  DeviceState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  *handle = s.nextHandle++;
  s.open.emplace(*handle, std::move(opened));
  if (action) *action = FILE_EXISTED;
  return NO_ERROR;
}

APIRET DosDevIOCtl(HFILE handle, ULONG category, ULONG function, void* params, ULONG paramsMax,
                   ULONG* paramsLength, void* data, ULONG dataMax, ULONG* dataLength) {
  DeviceState& s = State();
  std::shared_ptr<const PciBus> bus;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    auto it = s.open.find(handle);
    if (it == s.open.end()) return ERROR_INVALID_HANDLE;
    if (it->second.kind == DeviceKind::Dos) {
      if (category != IOCTL_DOSSYS) return ERROR_INVALID_CATEGORY;
      if (function != DSK_REBOOT) return ERROR_BAD_COMMAND;
      // A host is not ours to restart; the request is kept for whoever checks.
      ++s.restarts;
      return NO_ERROR;
    }
    bus = it->second.bus;
  }
  return OemhlpIOCtl(*bus, category, function, params, paramsMax, paramsLength, data, dataMax,
                     dataLength);
}

APIRET DosClose(HFILE handle) {
  DeviceState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.open.erase(handle) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

int RestartRequests() {
  DeviceState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.restarts;
}

int OpenDeviceCount() {
  DeviceState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return static_cast<int>(s.open.size());
}

void ResetDevices() {
  DeviceState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.open.clear();
  s.restarts = 0;
}
