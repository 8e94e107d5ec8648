// Which answer settles which page. The player never sets a global of the
// wizard: it gives the same input a person gives, so the page's own rules
// (the licence box, the destination's trailing backslash, the driver page
// skipped when the driver is loaded) decide as they always do.
#include "ui/answers_player.h"

#include "os2/pm/model.h"
#include "wizard/resources/resource_ids.h"

namespace {

// Set when the delete question is answered Yes; atomic so AnswersRolledBack needs no lock.
std::atomic<bool> rolledBack{false};

bool Visible(HWND dialog, ULONG id) {
  WindowInfo info;
  return QueryWindowInfo(WinWindowFromID(dialog, id), &info) && info.visible;
}

bool Checked(HWND dialog, ULONG id) {
  WindowInfo info;
  return QueryWindowInfo(WinWindowFromID(dialog, id), &info) && info.checked;
}

// Checks a box or picks a radio button unless it already shows that state.
bool Choose(HWND dialog, ULONG id) {
  // An already checked box is not clicked again, since a click on a check box would clear it.
  if (Checked(dialog, id)) return true;
  return ClickControl(WinWindowFromID(dialog, id));
}

bool Next(HWND dialog) { return ClickControl(WinWindowFromID(dialog, kNextButton)); }

PlayOutcome Done(const std::string& said) { return {PlayResult::Acted, "", said}; }
PlayOutcome Missing(const std::string& key) { return {PlayResult::Unsettled, key, ""}; }

}  // namespace

bool AnswersRolledBack() { return rolledBack; }

PlayOutcome AnswerPlayer::Act(HWND window) {
  WindowInfo info;
  // An invisible or unqueryable window is Waiting, not NotMine, so it is not given up on.
  if (!QueryWindowInfo(window, &info) || !info.visible) return {PlayResult::Waiting, "", ""};
  // The default outcome is NotMine.
  if (!info.isMessageBox && !info.isDialog) return {};
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The lock guards acted_ only; the answering itself runs without it.
    if (acted_.count(window)) return {PlayResult::Waiting, "", ""};
  }
  PlayOutcome out;
  if (info.isMessageBox) out = MessageBox(window);
  else if (info.templateId == kQuestionDialog) out = Question(window);
  else if (info.templateId >= kFirstPageDialogId && info.templateId <= kLastPageDialogId)
    out = Page(window, info.templateId);
  // Only Acted marks the window; Waiting and Unsettled leave it open for a later call.
  if (out.result == PlayResult::Acted) {
    std::lock_guard<std::mutex> hold(lock_);
    acted_.insert(window);
  }
  return out;
}

PlayOutcome AnswerPlayer::Page(HWND page, ULONG templateId) {
  const std::string key = [&]() -> std::string {
    switch (templateId - kFirstPageDialogId) {
      case 1: return "licence";
      case 2: return "update-check";
      case 4: return "new-version";
      case 5: return "download-site";
      case 6: return "type";
      case 7: return "destination";
      case 8: return "activate-driver";
      case 11: return "finish";
      default: return "";
    }
  }();
  const int index = static_cast<int>(templateId - kFirstPageDialogId);
  // Page index 10 is never answered: it is always Waiting.
  if (index == 10) return {PlayResult::Waiting, "", ""};
  // Same visibility test as the recorder: the update question is answered only once its choice
  // shows.
  if (index == 2 && !Visible(page, kChoice1)) return {PlayResult::Waiting, "", ""};
  // A page without a key just gets Next; if that click fails the page is Waiting.
  if (key.empty()) return Next(page) ? Done("") : PlayOutcome{PlayResult::Waiting, "", ""};
  const std::string value = answers_.Get(key);
  if (value.empty()) return Missing(key);
  const std::string said = key + " = " + value;
  switch (index) {
    case 1:
      if (value == "decline") {
        ClickControl(WinWindowFromID(page, kExitButton));
        return Done(said);
      }
      // Choose's result is not checked; Next is clicked anyway and the page itself decides whether
      // to move on.
      Choose(page, kAgreeBox);
      break;
    case 2: Choose(page, value == "check" ? kChoice1 : kChoice2); break;
    case 4: Choose(page, value == "download" ? kChoice1 : kChoice2); break;
    case 5: {
      static constexpr ULONG kSites[] = {kChoice1, kChoice2, kChoice3, kChoice4};
      // Relies on the value being one of the four digits the parser accepts: "3" gives index 2,
      // kChoice3.
      Choose(page, kSites[value[0] - '1']);
      break;
    }
    case 6: Choose(page, value == "express" ? kChoice1 : kChoice2); break;
    case 7: TypeText(WinWindowFromID(page, kDestinationField), value.c_str()); break;
    case 8: Choose(page, value == "yes" ? kChoice1 : kChoice2); break;
    case 11: Choose(page, value == "reboot-now" ? kChoice1 : kDriveList); break;
    default: break;
  }
  Next(page);
  return Done(said);
}

PlayOutcome AnswerPlayer::Question(HWND dialog) {
  const std::string value = answers_.Get("overwrite-newer");
  // "ask" leaves the question to a person, the same as no answer.
  if (value.empty() || value == "ask") return Missing("overwrite-newer");
  // Any value besides yes, no and all clicks Cancel; the parser allows only "cancel" there.
  const ULONG button = value == "yes" ? kYesButton
                       : value == "no" ? kNoButton
                       : value == "all" ? kAllButton
                                        : kCancelButton;
  ClickControl(WinWindowFromID(dialog, button));
  return Done("overwrite-newer = " + value);
}

PlayOutcome AnswerPlayer::MessageBox(HWND box) {
  WindowInfo text;
  QueryWindowInfo(WinWindowFromID(box, kMessageBoxTextId), &text);
  // A Yes button marks the box as a question rather than a note.
  const bool question = WinWindowFromID(box, MBID_YES) != 0;
  if (!question) {
    // A note with OK (and perhaps Cancel) asks nothing an answer could give.
    HWND ok = WinWindowFromID(box, MBID_OK);
    // A box without Yes or OK is not one the answers handle, so it stays NotMine.
    if (!ok) return {};
    ClickControl(ok);
    return Done("");
  }
  // Yes/no questions other than the delete question are NotMine.
  if (text.text.rfind("Do you wish to delete", 0) != 0) return {};
  const std::string value = answers_.Get("delete-on-abort");
  if (value.empty()) return Missing("delete-on-abort");
  // The flag is set before the click, so it already holds when the deletion runs.
  if (value == "yes") rolledBack = true;
  ClickControl(WinWindowFromID(box, value == "yes" ? MBID_YES : MBID_NO));
  return Done("delete-on-abort = " + value);
}
