// The program, not the window model, picks the presenter: the model only
// calls the factory startup hands it, so it never depends on a presenter.
#include "ui/choose_presenter.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ui/answers_presenter.h"
#include "ui/gui_loader.h"
#include "ui/headless.h"
#include "ui/observing_presenter.h"
#include "ui/terminal.h"
#include "ui/ui_options.h"

// The graphical wizard is asked for by name, and taken by default when a
// display is named and neither an operator script nor an answer file plays
// the user. When it cannot start, one line says why and the run goes on
// without it.
static Presenter* TryGui(const std::string& ui, bool answers) {
  const char* display = std::getenv("DISPLAY");
  const char* script = std::getenv("QUIVOX_OPERATOR");
  const bool asked = ui == "gui";
  const bool byDefault = ui.empty() && !answers && display && *display && !(script && *script);
  if (!asked && !byDefault) return nullptr;
  std::string why;
  if (Presenter* gui = LoadGuiPresenter(&why)) return gui;
  std::fprintf(stderr, "quivox: no graphical wizard (%s); continuing without a display\n",
               why.c_str());
  std::fflush(stderr);
  return nullptr;
}

static Presenter* Choose() {
  const UiOptions& options = CurrentUiOptions();
  std::unique_ptr<AnswerPlayer> answers;
  if (options.answers) answers = std::make_unique<AnswerPlayer>(*options.answers);
  // Named on the command line, then QUIVOX_UI, then what the place allows.
  std::string ui = options.ui;
  if (ui.empty()) {
    const char* env = std::getenv("QUIVOX_UI");
    ui = env ? env : "";
  }
  if (!answers)
    if (Presenter* gui = TryGui(ui, false)) return gui;
  if (ui == "text" || (ui.empty() && !answers && TerminalWanted()))
    return MakeTerminalPresenter(std::move(answers));
  if (answers) return new AnswersPresenter(std::move(answers));
  return MakeHeadlessPresenterFromEnvironment();
}

Presenter* ChoosePresenterFromEnvironment() { return WithObservers(Choose()); }
