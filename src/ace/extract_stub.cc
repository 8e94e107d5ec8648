// Placeholder until the decoder lands.
#include "ace/extract.h"

PlacementFn PlacementCallback = nullptr;
void ResetExtractor() {}
int ExtractPackage(const char*, int) { return 0; }
