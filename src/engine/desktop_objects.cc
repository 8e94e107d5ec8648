// Each list item is expanded on its own after the list has been split at its
// commas: an installation directory may itself contain a comma, and must not
// shift the items of the entry it appears in. Setup strings are composed
// into growing strings, so no entry is ever cut short.
#include "engine/desktop_objects.h"

#include <string_view>
#include <vector>

#include "engine/install_log.h"
#include "engine/step_failure.h"
#include "os2/wps.h"
#include "payload/install_script.h"
#include "payload/variables.h"

namespace {

std::string Expand(std::string_view text) {
  std::string plain(text);
  char* expanded = ExpandVariables(plain.c_str());
  if (!expanded) return plain;
  std::string out(expanded);
  delete[] expanded;
  return out;
}

// Calls `create` with each entry of `size` items; missing items are empty.
template <typename Create>
void ForEachEntry(const std::string& list, size_t size, Create create) {
  if (list.empty()) return;
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    items.push_back(Expand(std::string_view(list).substr(
        start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (items.size() == size) {
      create(items);
      items.clear();
      if (comma == std::string::npos) return;  // the text ended with a complete entry
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  items.resize(size);
  create(items);
}

}  // namespace

std::string FolderSetupString(const std::string& iconFile, const std::string& objectId,
                              const std::string& setup) {
  std::string s;
  if (!iconFile.empty()) s += "ICONFILE=" + iconFile;
  if (!objectId.empty()) s += ";OBJECTID=" + objectId;
  if (!setup.empty()) s += ";" + setup;
  return s;
}

std::string ProgramSetupString(const std::string& programFile, const std::string& iconFile,
                               const std::string& objectId, const std::string& setup) {
  std::string s = "EXENAME=" + programFile;
  if (!iconFile.empty()) s += ";ICONFILE=" + iconFile;
  if (!objectId.empty()) s += ";OBJECTID=" + objectId;
  if (!setup.empty()) s += ";" + setup;
  return s;
}

std::string ShadowSetupString(const std::string& target, const std::string& objectId) {
  std::string s = "SHADOWID=" + target;
  if (!objectId.empty()) s += ";OBJECTID=" + objectId;
  return s + ";";
}

std::string ClassSetupString(const std::string& objectId, const std::string& setup) {
  std::string s;
  if (!objectId.empty()) s += "OBJECTID=" + objectId;
  if (!setup.empty()) s += (objectId.empty() ? "" : ";") + setup;
  return s;
}

void CreateFolderObject(const std::string& title, const std::string& iconFile,
                        const std::string& location, const std::string& objectId,
                        const std::string& setup) {
  WinCreateObject("WPFolder", title.c_str(), FolderSetupString(iconFile, objectId, setup).c_str(),
                  location.c_str(), CO_UPDATEIFEXISTS);
}

void CreateProgramObject(const std::string& title, const std::string& programFile,
                         const std::string& iconFile, const std::string& location,
                         const std::string& objectId, const std::string& setup) {
  WinCreateObject("WPProgram", title.c_str(),
                  ProgramSetupString(programFile, iconFile, objectId, setup).c_str(),
                  location.c_str(), CO_UPDATEIFEXISTS);
}

void CreateShadowObject(const std::string& title, const std::string& target,
                        const std::string& location, const std::string& objectId) {
  WinCreateObject("WPShadow", title.c_str(), ShadowSetupString(target, objectId).c_str(),
                  location.c_str(), CO_UPDATEIFEXISTS);
}

void CreateClassObject(const std::string& title, const std::string& className,
                       const std::string& location, const std::string& objectId,
                       const std::string& setup) {
  if (className.empty()) return;
  WinCreateObject(className.c_str(), title.c_str(), ClassSetupString(objectId, setup).c_str(),
                  location.c_str(), CO_UPDATEIFEXISTS);
}

void CreateDesktopObjects() {
  // An object the shell refuses is recorded all the same, as the log has
  // always done; one that could not be saved because the store could not
  // be written is not, and the user hears of it.
  int notSaved = 0;
  std::string why;
  auto saved = [&]() {
    const std::string error = WpsLastSaveError();
    if (error.empty()) return true;
    ++notSaved;
    why = error;
    return false;
  };
  ForEachEntry(InstallScript.FolderList, 5, [&](const std::vector<std::string>& e) {
    CreateFolderObject(e[0], e[1], e[2], e[3], e[4]);
    if (!saved()) return;
    LogRecord("<WPSFolderAdd>,%s,%s,%s,%s,%s\r\n", e[0].c_str(), e[1].c_str(), e[2].c_str(),
              e[3].c_str(), e[4].c_str());
  });
  ForEachEntry(InstallScript.ProgramList, 6, [&](const std::vector<std::string>& e) {
    CreateProgramObject(e[0], e[1], e[2], e[3], e[4], e[5]);
    if (!saved()) return;
    LogRecord("<WPSProgramAdd>,%s,%s,%s,%s,%s,%s\r\n", e[0].c_str(), e[1].c_str(), e[2].c_str(),
              e[3].c_str(), e[4].c_str(), e[5].c_str());
  });
  ForEachEntry(InstallScript.ShadowList, 4, [&](const std::vector<std::string>& e) {
    CreateShadowObject(e[0], e[1], e[2], e[3]);
    if (!saved()) return;
    LogRecord("<WPSShadowAdd>,%s,%s,%s,%s\r\n", e[0].c_str(), e[1].c_str(), e[2].c_str(),
              e[3].c_str());
  });
  ForEachEntry(InstallScript.ObjectList, 5, [&](const std::vector<std::string>& e) {
    CreateClassObject(e[0], e[1], e[2], e[3], e[4]);
    if (!e[1].empty() && !saved()) return;  // no class name: nothing was tried
    LogRecord("<WPSObjectAdd>,%s,%s,%s,%s,%s\r\n", e[0].c_str(), e[1].c_str(), e[2].c_str(),
              e[3].c_str(), e[4].c_str());
  });
  if (notSaved > 0)
    ReportStepFailure(
        "The desktop objects could not be saved (%s).  %d of them were not created; create them "
        "again by running this installation once more when the boot drive has room.",
        why.c_str(), notSaved);
}
