// The answer file reader takes any bytes an administrator's editor (or a
// broken copy) produces: it accepts or refuses, never more.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/answers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Answers answers;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (ParseAnswers(text, "fuzz.ini", &answers, &error)) {
    // What is accepted formats into a file that reads back the same.
    Answers back;
    if (!ParseAnswers(FormatAnswers(answers, ""), "again.ini", &back, &error) ||
        back.values != answers.values)
      __builtin_trap();
  }
  return 0;
}
