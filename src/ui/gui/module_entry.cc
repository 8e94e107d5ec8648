// The one symbol the installer looks up after loading the graphical module.
#include <string>

#include "ui/gui/gui_presenter.h"

extern "C" __attribute__((visibility("default"))) Presenter* QuivoxGuiPresenter(std::string* why) {
  return MakeGuiPresenterFromEnvironment(why);
}
