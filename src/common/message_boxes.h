// Every error, warning, information and question reaches the user through this interface:
// forms show real boxes, tests script the answers.
#pragma once

#include <string>

namespace stickwell {

enum class MsgKind { Error, Warning, Information, Confirmation };
enum class MsgButtons { Ok, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Yes, No, Cancel };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // text is Windows-1252; the answer is Cancel when the box is closed without a button.
  virtual MsgAnswer Show(MsgKind kind, const std::string& text, MsgButtons buttons) = 0;

  void Error(const std::string& text) { Show(MsgKind::Error, text, MsgButtons::Ok); }
  void Warning(const std::string& text) { Show(MsgKind::Warning, text, MsgButtons::Ok); }
  void Information(const std::string& text) { Show(MsgKind::Information, text, MsgButtons::Ok); }
};

}  // namespace stickwell
