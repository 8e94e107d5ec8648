// The program, not the window model, picks the presenter: the model only
// calls the factory startup hands it, so it never depends on a presenter.
#include "ui/choose_presenter.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "ui/answers_presenter.h"
#include "ui/headless.h"
#include "ui/observing_presenter.h"
#include "ui/terminal.h"
#include "ui/ui_options.h"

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
  if (ui == "text" || (ui.empty() && !answers && TerminalWanted()))
    return MakeTerminalPresenter(std::move(answers));
  if (answers) return new AnswersPresenter(std::move(answers));
  return MakeHeadlessPresenterFromEnvironment();
}

Presenter* ChoosePresenterFromEnvironment() { return WithObservers(Choose()); }
