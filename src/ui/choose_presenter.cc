// The program, not the window model, picks the presenter: the model only
// calls the factory startup hands it, so it never depends on a presenter.
#include "ui/choose_presenter.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/gui_loader.h"
#include "ui/headless.h"

// The graphical wizard is asked for by QUIVOX_UI=gui, and taken by default
// when a display is named and no operator script plays the user. When it
// cannot start, one line says why and the run goes on without it.
static Presenter* TryGui() {
  const char* ui = std::getenv("QUIVOX_UI");
  const char* display = std::getenv("DISPLAY");
  const char* script = std::getenv("QUIVOX_OPERATOR");
  bool asked = ui && std::string(ui) == "gui";
  bool byDefault = (!ui || !*ui) && display && *display && !(script && *script);
  if (!asked && !byDefault) return nullptr;
  std::string why;
  if (Presenter* gui = LoadGuiPresenter(&why)) return gui;
  std::fprintf(stderr, "quivox: no graphical wizard (%s); continuing without a display\n",
               why.c_str());
  std::fflush(stderr);
  return nullptr;
}

Presenter* ChoosePresenterFromEnvironment() {
  if (Presenter* gui = TryGui()) return gui;
  return MakeHeadlessPresenterFromEnvironment();
}
