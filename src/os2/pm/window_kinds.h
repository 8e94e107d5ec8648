// What a window keeps beyond the common part, by the kind of control it is.
// A window holds exactly one of these, chosen from its class when it is
// made, so a reader of a control's procedure sees only the state that
// control has, and a container's records live and die with the window.
#pragma once
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "os2/pm/controls.h"
#include "os2/pm/messages.h"

// Frames: plain frames, dialogs and message boxes.
struct FrameState {
  bool isDialog = false, isMessageBox = false;
  ULONG templateId = 0, messageBoxStyle = 0;
};

// Push buttons, check boxes and radio buttons.
struct ButtonState {
  int checked = 0;
};

struct EntryFieldState {
  ULONG textLimit = kDefaultEntryLimit;
};

// List boxes and drop-down combination boxes (a combo's text is the
// window's text).
struct ListState {
  std::vector<std::string> items;
  LONG selection = LIT_NONE;
};

// Multi-line edits: the caller's import buffer and the read-only flag.
struct MleState {
  char* importBuffer = nullptr;
  ULONG importSize = 0;
  bool readOnly = false;
};

struct SliderState {
  LONG arm = 0;  // pels from the shaft's start
};

// Statics; SS_BITMAP ones name their bitmap as "#id".
struct StaticState {
  ULONG bitmapId = 0;
};

// Containers. Records and columns come from CM_ALLOCRECORD and
// CM_ALLOCDETAILFIELDINFO with room the caller asked for, so they are C
// blocks; the container owns every block it handed out until the caller
// frees it or the window goes. The texts they point at belong to whoever
// filled them.
class ContainerState {
 public:
  // A chain of `count` zeroed records with `extra` bytes each; nullptr when
  // none could be made.
  RECORDCORE* AllocateRecords(ULONG count, ULONG extra);
  bool Allocated(const RECORDCORE* record) const;
  // Gives a record back; false when it is not one of ours.
  bool FreeRecord(RECORDCORE* record);
  FIELDINFO* AllocateFields(ULONG count);
  bool Allocated(const FIELDINFO* field) const;

  std::vector<RECORDCORE*> records;  // inserted, in order
  std::vector<FIELDINFO*> fields;    // inserted columns, in order
  CNRINFO info{};

 private:
  struct Free {
    void operator()(void* block) const { std::free(block); }
  };
  std::vector<std::unique_ptr<RECORDCORE, Free>> allocatedRecords_;
  std::vector<std::unique_ptr<FIELDINFO, Free>> allocatedFields_;
};

// Windows of a registered class have none of the above.
using ControlState = std::variant<std::monostate, FrameState, ButtonState, EntryFieldState,
                                  ListState, MleState, SliderState, StaticState, ContainerState>;
