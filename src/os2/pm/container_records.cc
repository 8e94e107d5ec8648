// The blocks a container hands out for records and columns, owned by the
// container until freed one by one or all at once with the window.
#include <algorithm>

#include "os2/pm/window_kinds.h"

// Builds a chain of count zeroed blocks, each followed by extra bytes, linked through
// preccNextRecord and owned by allocatedRecords_. A failed allocation ends the chain early, so it
// may be shorter than count or be nullptr. cb covers the record only, not the extra bytes.
RECORDCORE* ContainerState::AllocateRecords(ULONG count, ULONG extra) {
  RECORDCORE* first = nullptr;
  RECORDCORE** link = &first;
  for (ULONG i = 0; i < count; ++i) {
    auto* r = static_cast<RECORDCORE*>(std::calloc(1, sizeof(RECORDCORE) + extra));
    if (!r) break;
    r->cb = sizeof(RECORDCORE);
    allocatedRecords_.emplace_back(r);
    *link = r;
    link = &r->preccNextRecord;
  }
  return first;
}

// A linear search by address, used to refuse blocks that came from anywhere else.
bool ContainerState::Allocated(const RECORDCORE* record) const {
  return std::any_of(allocatedRecords_.begin(), allocatedRecords_.end(),
                     [record](const auto& r) { return r.get() == record; });
}

bool ContainerState::FreeRecord(RECORDCORE* record) {
  auto it = std::find_if(allocatedRecords_.begin(), allocatedRecords_.end(),
                         [record](const auto& r) { return r.get() == record; });
  if (it == allocatedRecords_.end()) return false;
  // Erasing the owning entry releases the block; an unknown address returns false.
  allocatedRecords_.erase(it);
  return true;
}

// Builds the chain the same way as AllocateRecords, but links it through pNextFieldInfo and adds
// no extra bytes.
FIELDINFO* ContainerState::AllocateFields(ULONG count) {
  FIELDINFO* first = nullptr;
  FIELDINFO** link = &first;
  for (ULONG i = 0; i < count; ++i) {
    auto* f = static_cast<FIELDINFO*>(std::calloc(1, sizeof(FIELDINFO)));
    if (!f) break;
    f->cb = sizeof(FIELDINFO);
    allocatedFields_.emplace_back(f);
    *link = f;
    link = &f->pNextFieldInfo;
  }
  return first;
}

bool ContainerState::Allocated(const FIELDINFO* field) const {
  return std::any_of(allocatedFields_.begin(), allocatedFields_.end(),
                     [field](const auto& f) { return f.get() == field; });
}
