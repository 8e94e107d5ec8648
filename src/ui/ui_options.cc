/*
 * One UiOptions for the whole process, made on first call and shared by every caller.
 */
#include "ui/ui_options.h"

UiOptions& CurrentUiOptions() {
  static UiOptions options;
  return options;
}
