// The directory list: a details view of the subdirectories of BrowsePath,
// each with the folder icon. ".." is listed like any other name and is the
// way up; "." never is. A path that would not fit the 399 characters of
// BrowsePath is not entered, so the list never shows a cut-off directory.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "os2/find.h"
#include "shared/messages.h"
#include "wizard/directory_chooser.h"
#include "wizard/resources/resource_ids.h"

char BrowsePath[kBrowsePathSize] = "C:\\";

namespace {

// The names and the icon that the listed entries show; the records
// themselves belong to the list.
std::vector<char*> ListedNames;
HPOINTER ListedIcon = 0;

void FreeListed() {
  for (char* name : ListedNames) std::free(name);
  ListedNames.clear();
  if (ListedIcon) WinDestroyPointer(ListedIcon);
  ListedIcon = 0;
}

// Calls `found` with each directory name of the pattern but ".", in the
// order of the search, until it returns false.
template <typename Found>
void SearchDirectories(const char* pattern, Found found) {
  HDIR dir = HDIR_CREATE;
  FILEFINDBUF3 entry{};
  ULONG count = 1;
  APIRET rc = DosFindFirst(pattern, &dir, MUST_HAVE_DIRECTORY, &entry, sizeof entry, &count,
                           FIL_STANDARD);
  while (rc == NO_ERROR && count == 1) {
    if (std::strcmp(entry.achName, ".") != 0 && !found(entry.achName)) break;
    count = 1;
    rc = DosFindNext(dir, &entry, sizeof entry, &count);
  }
  if (dir != HDIR_CREATE) DosFindClose(dir);
}

}  // namespace

void SetupDirectoryList(HWND list) {
  auto* columns = reinterpret_cast<FIELDINFO*>(
      WinSendMsg(list, CM_ALLOCDETAILFIELDINFO, MPFROM2SHORT(2, 0), 0));
  if (!columns || !columns->pNextFieldInfo) {
    ShowMessage("Error creating Directory container!");
    return;
  }
  FIELDINFO* icon = columns;
  icon->flData = CFA_BITMAPORICON | CFA_CENTER | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_READONLY;
  icon->flTitle = CFA_CENTER | CFA_FITITLEREADONLY;
  icon->pTitleData = "Icon";
  icon->offStruct = offsetof(DirectoryEntry, icon);
  FIELDINFO* name = columns->pNextFieldInfo;
  name->flData = CFA_STRING | CFA_LEFT | CFA_HORZSEPARATOR | CFA_READONLY;
  name->flTitle = CFA_LEFT | CFA_FITITLEREADONLY;
  name->pTitleData = "Name";
  name->offStruct = offsetof(DirectoryEntry, name);

  CNRINFO view{};
  view.cb = sizeof view;
  view.flWindowAttr = CV_DETAIL | CV_MINI;  // the titles are defined, not shown
  view.slBitmapOrIcon = SIZEL{15, 15};
  WinSendMsg(list, CM_SETCNRINFO, MPFROMP(&view), CMA_FLWINDOWATTR | CMA_SLBITMAPORICON);

  FIELDINFOINSERT insert{};
  insert.cb = sizeof insert;
  insert.pFieldInfoOrder = CMA_FIRST;
  insert.fInvalidateFieldInfo = FALSE;
  insert.cFieldInfoInsert = 2;
  WinSendMsg(list, CM_INSERTDETAILFIELDINFO, MPFROMP(columns), MPFROMP(&insert));
}

void FillDirectoryList(HWND list) {
  const HPOINTER folder = WinLoadPointer(HWND_DESKTOP, 0, kFolderIcon);

  char pattern[kBrowsePathSize + 2];
  const size_t length = std::strlen(BrowsePath);
  std::memcpy(pattern, BrowsePath, length);
  const char* tail = length > 0 && BrowsePath[length - 1] == '\\' ? "*" : "\\*";
  std::memcpy(pattern + length, tail, std::strlen(tail) + 1);

  WinSendMsg(list, CM_REMOVERECORD, 0, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE));
  FreeListed();  // nothing shows the old names or icon any more
  ListedIcon = folder;

  ULONG total = 0;
  SearchDirectories(pattern, [&](const char*) { return ++total < 0xFFFF; });
  auto* first = total == 0 ? nullptr
                           : reinterpret_cast<RECORDCORE*>(WinSendMsg(
                                 list, CM_ALLOCRECORD,
                                 static_cast<MPARAM>(sizeof(DirectoryEntry) - sizeof(RECORDCORE)),
                                 MPFROM2SHORT(static_cast<USHORT>(total), 0)));
  if (!first) {
    ShowMessage("Error populating directory");
    return;
  }

  RECORDCORE* next = first;
  RECORDCORE* last = nullptr;
  ULONG filled = 0;
  SearchDirectories(pattern, [&](const char* found) {
    auto* entry = reinterpret_cast<DirectoryEntry*>(next);
    char* name = strdup(found);
    if (!name) return false;
    ListedNames.push_back(name);
    entry->icon = folder;
    entry->name = name;
    entry->core.hptrIcon = folder;
    entry->core.pszIcon = entry->core.pszName = entry->core.pszText = name;
    ++filled;
    last = next;
    next = next->preccNextRecord;
    return next != nullptr;
  });

  // Entries the second pass could not fill (the folder shrank meanwhile)
  // are dropped.
  std::vector<RECORDCORE*> unused;
  for (RECORDCORE* r = filled > 0 ? next : first; r; r = r->preccNextRecord) unused.push_back(r);
  if (last) last->preccNextRecord = nullptr;
  if (!unused.empty())
    WinSendMsg(list, CM_FREERECORD, MPFROMP(unused.data()),
               MPFROM2SHORT(static_cast<USHORT>(unused.size()), 0));
  if (filled == 0) {
    ShowMessage("Error populating directory");
    return;
  }

  RECORDINSERT insert{};
  insert.cb = sizeof insert;
  insert.pRecordOrder = CMA_END;
  insert.pRecordParent = nullptr;
  insert.fInvalidateRecord = TRUE;
  insert.zOrder = 0;
  insert.cRecordsInsert = filled;
  WinSendMsg(list, CM_INSERTRECORD, MPFROMP(first), MPFROMP(&insert));
}

void OpenDirectoryEntry(HWND page, const RECORDCORE* record) {
  const auto* entry = reinterpret_cast<const DirectoryEntry*>(record);
  const char* name = entry->name ? entry->name : record->pszName;
  if (!name) return;
  size_t length = std::strlen(BrowsePath);
  if (std::strcmp(name, "..") == 0) {
    for (size_t i = length; i-- > 1;) {
      if (BrowsePath[i] != '\\') continue;
      BrowsePath[i] = '\0';
      if (i == 2 && BrowsePath[1] == ':') std::strcpy(BrowsePath + 2, "\\");
      break;
    }
  } else {
    const bool slash = length > 0 && BrowsePath[length - 1] == '\\';
    if (length + (slash ? 0 : 1) + std::strlen(name) >= kBrowsePathSize) return;
    if (!slash) BrowsePath[length++] = '\\';
    std::strcpy(BrowsePath + length, name);
  }
  FillDirectoryList(WinWindowFromID(page, kDirectoryList));
  WinSetDlgItemText(page, kDestinationField, BrowsePath);
}

void ReleaseDirectoryList() { FreeListed(); }

void ResetDirectoryChooser() {
  FreeListed();
  std::strcpy(BrowsePath, "C:\\");
}
