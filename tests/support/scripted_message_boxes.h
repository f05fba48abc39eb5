// A MessageBoxes for tests: records every box and returns queued answers.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "common/message_boxes.h"

namespace stickwell::testing {

class ScriptedMessageBoxes : public MessageBoxes {
 public:
  struct Shown {
    MsgKind kind;
    std::string text;
    MsgButtons buttons;
  };

  void Queue(MsgAnswer answer) { answers_.push_back(answer); }
  // Boxes with only OK answer Ok; questions take the queued answers in turn, then unqueued.
  MsgAnswer Show(MsgKind kind, const std::string& text, MsgButtons buttons) override {
    shown.push_back({kind, text, buttons});
    if (buttons == MsgButtons::Ok) return MsgAnswer::Ok;
    if (!answers_.empty()) {
      MsgAnswer a = answers_.front();
      answers_.pop_front();
      return a;
    }
    return unqueued;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const Shown& s : shown) t.push_back(s.text);
    return t;
  }

  std::vector<Shown> shown;
  // The answer to a question when none is queued (a job run unattended says yes to all).
  MsgAnswer unqueued = MsgAnswer::Cancel;

 private:
  std::deque<MsgAnswer> answers_;
};

}  // namespace stickwell::testing
