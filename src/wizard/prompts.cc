// Stand-in until the question dialog exists: always "Yes".
#include "wizard/prompts.h"

int AskOverwrite(const char*, ...) { return kAnswerYes; }
