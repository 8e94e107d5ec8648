// The text variables (%PRODUCT%, %USERPATH%, ...) and their expansion.
#pragma once
#include <cstddef>

constexpr int kVariableCount = 17;
constexpr size_t kMaxExpandedLength = 4095;

struct Variable {
  const char* name;  // with both percent signs
  char* value;       // points into a buffer of `capacity` bytes (0 = constant)
  size_t capacity;
};
extern Variable VariableTable[kVariableCount];

// New texts owned by the caller (delete[]); at most 4095 characters.
char* ExpandVariables(const char* text);
char* ReplaceAll(const char* text, const char* name, const char* value);

// Writes a variable's value, cut to its capacity. False for a constant or
// unknown name.
bool SetVariable(const char* name, const char* value);
const char* VariableValue(const char* name);  // nullptr when unknown

// Initial values again (tests).
void ResetVariables();
