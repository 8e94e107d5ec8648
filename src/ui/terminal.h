// The presenter for a person at a terminal without a display: each page is
// printed as text and answered by typing keys.
#pragma once
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "os2/pm/presenter.h"
#include "ui/answers_player.h"
#include "ui/terminal_input.h"
#include "ui/terminal_view.h"

class TerminalPresenter : public Presenter {
 public:
  // `answers` (may be null) settles what it can before the person is asked.
  TerminalPresenter(int inFd, std::FILE* out, std::unique_ptr<AnswerPlayer> answers);
  void Opened(HWND window) override;
  void Closed(HWND window) override;
  void Changed(HWND window) override;
  bool Idle(HWND active) override;

 private:
  struct Shown {
    TerminalView view;
    std::vector<std::string> pager;  // lines still to page through
    bool typing = false;             // the next line is the entry field's text
    bool dirty = false;              // state changed: show the choices again
    bool endHandled = false;
    bool isFrame = false;            // the release notes viewer
  };
  void Deliver(InputEvent event);
  void Render(HWND window, Shown& shown);  // lock held
  void PageOn(Shown& shown);               // lock held
  void ShowChoices(const Shown& shown);    // lock held
  bool Handle(HWND window, const InputEvent& event);
  bool HandleEnd(HWND window);
  void Say(const std::string& text);       // lock held
  void LookAgain();                        // lock held: the top window's thread looks again
  int Width() const;

  std::FILE* out_;
  int outFd_;
  bool outTerminal_;
  std::unique_ptr<AnswerPlayer> answers_;
  std::unique_ptr<TerminalInput> input_;
  std::mutex lock_;
  std::deque<InputEvent> events_;
  bool ended_ = false;
  std::vector<HWND> prompts_;  // shown windows, newest last
  std::map<HWND, Shown> shown_;
  std::set<HWND> progressPages_;
  std::string lastBar_;
  std::string barNote_;
  bool barOpen_ = false;
  bool atLineStart_ = true;
  int lastPercentLine_ = -1;
};

// QUIVOX_UI=text, or no display, no operator script and a terminal on both
// standard input and output.
bool TerminalWanted();
Presenter* MakeTerminalPresenter(std::unique_ptr<AnswerPlayer> answers);
