// Operator scripts come from a file the user names: any bytes must give a
// script or a refusal with a line number, and patterns any match result.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/operator_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  OperatorScript script;
  std::string error;
  if (ParseOperatorScript(text, &script, &error)) {
    for (const OperatorRule& rule : script.rules) {
      for (const OperatorStep& step : rule.steps) DescribeStep(step);
      if (rule.isMessage) GlobMatch(rule.glob, text);
    }
  } else if (error.empty()) {
    __builtin_trap();  // a refusal always says where
  }
  return 0;
}
