// A page's answer is read off the page at the moment its "Next >>" is
// clicked, not from each click before it: a person who changes their mind
// three times on the type page chose what the page showed when they left it.
#include "ui/answer_recorder.h"

#include <cstdio>

#include "wizard/resources/resource_ids.h"

namespace {
// The recorder of this run, set by StartRecording; ActiveRecorder hands back null until then.
AnswerRecorder* recorder = nullptr;

// A control that cannot be queried counts as unchecked, so a missing box reads as "no".
bool Checked(HWND dialog, ULONG id) {
  WindowInfo info;
  return QueryWindowInfo(WinWindowFromID(dialog, id), &info) && info.checked;
}
bool Visible(HWND dialog, ULONG id) {
  WindowInfo info;
  return QueryWindowInfo(WinWindowFromID(dialog, id), &info) && info.visible;
}
}  // namespace

AnswerRecorder* ActiveRecorder() { return recorder; }
void StartRecording(const std::string& path) { recorder = new AnswerRecorder(path); }

// The map changes under the lock, but the save runs after the lock is released: Save takes the
// same non-recursive mutex again through Recorded, so saving inside the block would deadlock. A
// failed save is only reported on stderr; the answer stays in memory and the next Note writes the
// whole file again.
void AnswerRecorder::Note(const std::string& key, const std::string& value) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // A question asked once per file keeps its first answer: the replay
    // gives one answer to them all.
    if (key == "overwrite-newer" && answers_.values.count(key)) return;
    answers_.values[key] = value;
  }
  std::string error;
  if (!Save(&error)) std::fprintf(stderr, "quivox: --record %s\n", error.c_str());
}

Answers AnswerRecorder::Recorded() {
  std::lock_guard<std::mutex> hold(lock_);
  return answers_;
}

// The text goes to path + ".part" first and is renamed over path_ only after the write and the
// close both succeed, so a failed save removes the partial file instead of leaving it under path_.
bool AnswerRecorder::Save(std::string* error) {
  const std::string text =
      FormatAnswers(Recorded(), "Recorded by quivox --record: replay with --answers " + path_);
  const std::string temporary = path_ + ".part";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) {
    *error = path_ + ": cannot be written";
    return false;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose is checked as well because buffered bytes may first fail to reach the disk when the
  // stream is closed.
  if (std::fclose(f) != 0 || !ok || std::rename(temporary.c_str(), path_.c_str()) != 0) {
    std::remove(temporary.c_str());
    *error = path_ + ": cannot be written";
    return false;
  }
  return true;
}

// Only clicks, Enter and Close are recorded; the text and index of other input are not needed for
// any answer.
void AnswerRecorder::Input(InputKind kind, HWND window, const char*, LONG) {
  if (kind == InputKind::Click) {
    Click(window);
  } else if (kind == InputKind::Enter) {
    // Enter counts as a click on the first enabled default button among the window's children, the
    // one Enter would press; with none, nothing is noted.
    for (HWND h : ChildWindows(window)) {
      WindowInfo info;
      if (QueryWindowInfo(h, &info) && info.className == WC_BUTTON && (info.style & BS_DEFAULT) &&
          info.enabled)
        return Click(h);
    }
  } else if (kind == InputKind::Close) {
    // Closing the licence page (index 1, see Click) is recorded as declining, the same as its Exit
    // button.
    WindowInfo info;
    if (QueryWindowInfo(window, &info) && info.isDialog && info.templateId == kFirstPageDialogId + 1)
      Note("licence", "decline");
  }
}

void AnswerRecorder::Click(HWND control) {
  WindowInfo button, owner;
  if (!QueryWindowInfo(control, &button) || !QueryWindowInfo(button.parent, &owner)) return;
  const HWND page = button.parent;
  // Of all message boxes only the delete question gives an answer, recognised by its text starting
  // with "Do you wish to delete"; any other box is passed over.
  if (owner.isMessageBox) {
    WindowInfo text;
    QueryWindowInfo(WinWindowFromID(page, kMessageBoxTextId), &text);
    if (text.text.rfind("Do you wish to delete", 0) == 0 && (button.id == MBID_YES || button.id == MBID_NO))
      Note("delete-on-abort", button.id == MBID_YES ? "yes" : "no");
    return;
  }
  if (!owner.isDialog) return;
  if (owner.templateId == kQuestionDialog) {
    switch (button.id) {
      case kYesButton: Note("overwrite-newer", "yes"); break;
      case kNoButton: Note("overwrite-newer", "no"); break;
      case kAllButton: Note("overwrite-newer", "all"); break;
      case kCancelButton: Note("overwrite-newer", "cancel"); break;
      default: break;
    }
    return;
  }
  // The page index is the template id minus the first page's id: the first id + 6 gives 6, the
  // type page, and the switch below uses the same numbers as AnswerPlayer::Page.
  const int index = static_cast<int>(owner.templateId) - static_cast<int>(kFirstPageDialogId);
  if (button.id == kExitButton && index == 1) return Note("licence", "decline");
  if (button.id != kNextButton) return;
  switch (index) {
    case 1:
      // An unchecked box notes nothing, so leaving without agreeing records no licence answer.
      if (Checked(page, kAgreeBox)) Note("licence", "accept");
      break;
    case 2:
      // Noted only while the choice is visible; the player also waits on this page while it is
      // hidden.
      if (Visible(page, kChoice1)) Note("update-check", Checked(page, kChoice1) ? "check" : "skip");
      break;
    // Any state but choice 2 checked counts as "download".
    case 4: Note("new-version", Checked(page, kChoice2) ? "skip" : "download"); break;
    case 5: {
      static constexpr ULONG kSites[] = {kChoice1, kChoice2, kChoice3, kChoice4};
      // Sites are numbered from 1 in the file: kChoice3 checked gives "3", which the player turns
      // back into kChoice3 with value[0] - '1'.
      for (int site = 0; site < 4; ++site)
        if (Checked(page, kSites[site])) Note("download-site", std::to_string(site + 1));
      break;
    }
    case 6: Note("type", Checked(page, kChoice1) ? "express" : "custom"); break;
    case 7: {
      WindowInfo field;
      // The field's text is noted as it stands; drive letter, length and quotes are checked only
      // when the file is read again by ParseAnswers.
      if (QueryWindowInfo(WinWindowFromID(page, kDestinationField), &field)) Note("destination", field.text);
      break;
    }
    case 8: Note("activate-driver", Checked(page, kChoice1) ? "yes" : "no"); break;
    case 11: Note("finish", Checked(page, kChoice1) ? "reboot-now" : "reboot-later"); break;
    default: break;
  }
}
