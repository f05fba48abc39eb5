/*
 * Builds the wizard's pages from Assistant.ini and drives the wizard: a control choice, a
 * configuration choice, then a sequence of picture pages in which each label is captured in turn.
 * WizardModel keeps what is shown, the sequence and position, and a history whose first entry is
 * the current screen. A captured code goes through Captured, which mutes the hook, applies the
 * clear key and runs Check. In Check, the page name decides which target checks may refuse the
 * code and which only show their messages. An accepted code fills the label and moves the capture
 * to the next label, or on to the next page.
 */
#include "core/wizard.h"

#include <algorithm>

#include "common/ansi.h"
#include "common/files.h"
#include "common/input_code.h"
#include "common/text.h"
#include "core/target_profile.h"

namespace stickwell {

WizardPage* WizardPages::Find(std::string_view name) {
  for (WizardPage& p : pages)
    if (SameText(p.name, name)) return &p;
  return nullptr;
}

const WizardPage* WizardPages::Find(std::string_view name) const {
  return const_cast<WizardPages*>(this)->Find(name);
}

const BindingLabel* FindPagePanel(const WizardPage& page, std::string_view function) {
  for (const BindingLabel& l : page.labels)
    if (SameText(l.functionName, function)) return &l;
  return nullptr;
}

WizardPages CreateWizardPages(const std::string& settingsDir, int nbPlayers) {
  // Assistant.ini takes the profile syntax; its sets have 16 players unless they say less.
  TargetProfile ini(settingsDir + "Assistant.ini", 16);
  // The engine reads a missing file as empty; the wizard must say it is missing.
  ReadWholeFile(ini.path());
  WizardPages out;
  // ProfileError and InvalidInteger are not caught here; they leave the function.
  const int sets = ini.SystemCount();
  for (int k = 1; k <= sets; ++k) {
    const std::string set = ini.SystemSection(k);
    out.setNames.push_back(set);
    const int players = std::min(nbPlayers, ini.MaxPlayers(set));
    const int count = ini.ButtonCount(set);
    for (int p = 1; p <= players; ++p) {
      WizardPage page;
      // A page name joins "tab", the set's section and the player: set XBox and player 2 give
      // "tabXBox2". WizardSequenceNames builds names of this form.
      page.name = "tab" + set + std::to_string(p);
      page.set = set;
      page.player = p;
      page.picturePath = settingsDir + "img\\" + ini.ImageFile(set);
      page.transparentPicture = ini.TransparentImage(set);
      for (int i = 1; i <= count; ++i) {
        BindingLabel l;
        l.rect = ParseLabelRect(ini.PosBtn(set, i));
        l.functionName = PutPlayer(ini.MapBtn(set, i), p);
        l.caption = PutPlayer(ini.Caption(set, i), p);
        l.player = p - 1;
        l.pending = true;
        l.visible = true;
        page.labels.push_back(std::move(l));
      }
      out.pages.push_back(std::move(page));
    }
  }
  return out;
}

std::vector<std::string> WizardSequenceNames(WizardControl control, WizardSpeed speed,
                                             int nbPlayers) {
  std::vector<std::string> names;
  auto add = [&](const char* prefix, int players) {
    for (int p = 1; p <= players; ++p) names.push_back(prefix + std::to_string(p));
  };
  // Trace Manette, Rapide and 3 players: tabHyperSpin1-2, tabXBox1-3, tabCapcomBtn1-3, then
  // tabRocketLauncher1. With any other control, Rapide adds tabXBoxBtn pages instead.
  add("tabHyperSpin", std::min(nbPlayers, 2));
  add(control == WizardControl::Borne     ? "tabCapcom"
      : control == WizardControl::Manette ? "tabXBox"
                                          : "tabDefault",
      nbPlayers);
  if (speed == WizardSpeed::Rapide)
    add(control == WizardControl::Manette ? "tabCapcomBtn" : "tabXBoxBtn", nbPlayers);
  names.push_back("tabRocketLauncher1");
  return names;
}

}  // namespace stickwell

namespace stickwell {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The frontend's direction keys come from the controller pages: their captures also pass the
// frontend's check, for its messages.
constexpr std::string_view kFrontendDirections[] = {
    "P1_JOYSTICK_UP",   "P2_JOYSTICK_UP",   "P1_JOYSTICK_DOWN",  "P2_JOYSTICK_DOWN",
    "P1_JOYSTICK_LEFT", "P2_JOYSTICK_LEFT", "P1_JOYSTICK_RIGHT", "P2_JOYSTICK_RIGHT"};
// The launcher takes these three frontend keys as its own: their captures also pass the
// launcher's check, for its messages.
constexpr std::string_view kLauncherKeys[] = {"P1 Controls|Exit", "P1 Controls|Start",
                                              "P1 Controls|HyperSpin"};

bool OneOf(std::string_view name, const auto& names) {
  return std::any_of(std::begin(names), std::end(names),
                     [&](std::string_view n) { return SameText(n, name); });
}

void Run(const BindingConverter& check, int& code) {
  if (check) check(code);
}

// Runs a check for its messages only: the code stays as it was.
void MessagesOnly(const BindingConverter& check, int code) {
  Run(check, code);
}

// Runs a check; false when it changed the code.
bool Unchanged(const BindingConverter& check, int& code) {
  const int in = code;
  Run(check, code);
  return code == in;
}

}  // namespace

WizardModel::WizardModel(CaptureHost& host, HookBridge& hook, MessageBoxes& boxes,
                         WizardChecks checks, WizardPages pages, int nbPlayers, bool remap,
                         int clearKey)
    : CaptureWindow(host, hook, boxes),
      checks_(std::move(checks)),
      pages_(std::move(pages)),
      nbPlayers_(nbPlayers),
      remap_(remap),
      clearKey_(clearKey) {
  // The history starts with the control screen, and PrecedentClick never removes its last entry.
  history_.push_back({Shown::Control, {}});
}

WizardPage* WizardModel::page() {
  return shown_ == Shown::Picture ? pages_.Find(pageName_) : nullptr;
}

bool WizardModel::SuivantClick() {
  // Once the last page of the sequence is shown, Next does nothing and answers false.
  if (finishing_) return false;
  NextPage();
  return true;
}

void WizardModel::NextPage() {
  switch (shown_) {
    case Shown::Control:
      shown_ = Shown::Config;
      break;
    case Shown::Config: {
      std::vector<std::string> names;
      for (const std::string& n : WizardSequenceNames(control, speed, nbPlayers_))
        if (const WizardPage* p = pages_.Find(n)) names.push_back(p->name);
      // Only names that exist as pages are kept. When none exist, the wizard stays on the
      // configuration screen and pushes no history.
      if (names.empty()) {
        boxes_.Error(
            Ansi("Assistant.ini ne décrit aucune page pour ces choix : l'assistant ne peut "
                 "pas continuer."));
        return;
      }
      sequence_ = std::move(names);
      position_ = 0;
      finishing_ = false;
      ShowSequencePage();
      break;
    }
    case Shown::Picture:
      StopCapture();
      // This branch is reached from CaptureNextBinding after the last label of the last page: the
      // capture closes and nothing else changes.
      if (position_ + 1 >= static_cast<int>(sequence_.size())) return;
      ++position_;
      ShowSequencePage();
      break;
  }
  if (shown_ == Shown::Picture && position_ + 1 >= static_cast<int>(sequence_.size()))
    finishing_ = true;
  PushHistory();
  Changed();
}

void WizardModel::PushHistory() {
  Entry e{shown_, shown_ == Shown::Picture ? pageName_ : std::string()};
  // A page passed over on the way (no labels) is already first.
  if (!history_.empty() && history_.front().shown == e.shown && history_.front().name == e.name)
    return;
  // The newest entry comes first: after two pages, the history reads page 2, page 1,
  // configuration, control.
  history_.insert(history_.begin(), std::move(e));
}

void WizardModel::ShowSequencePage() {
  shown_ = Shown::Picture;
  pageName_ = sequence_[static_cast<size_t>(position_)];
  nextLabel_ = 0;
  // For a page without labels, CaptureNextBinding moves straight on, so NextPage recurses through
  // empty pages. Each level then pushes history, and the check in PushHistory keeps one entry per
  // page.
  CaptureNextBinding();
}

void WizardModel::CaptureNextBinding() {
  WizardPage* p = page();
  if (p && nextLabel_ < static_cast<int>(p->labels.size()))
    StartCapture(nextLabel_);
  else
    NextPage();
}

void WizardModel::PrecedentClick() {
  StopCapture();
  // The current entry is dropped and the one under it is shown. That page's labels keep the codes
  // already captured, and no capture is opened.
  if (history_.size() > 1) history_.erase(history_.begin());
  const Entry e = history_.front();
  if (e.shown == Shown::Picture) {
    // The page may stand elsewhere in a sequence built since; the position follows it.
    auto at = std::find(sequence_.begin(), sequence_.end(), e.name);
    if (at != sequence_.end()) position_ = static_cast<int>(at - sequence_.begin());
  }
  shown_ = e.shown;
  pageName_ = e.name;
  finishing_ = false;
  Changed();
}

void WizardModel::StartCapture(int label) {
  WizardPage* p = page();
  if (!p || label < 0 || label >= static_cast<int>(p->labels.size())) return;
  // Clicking the label already under capture closes the capture. Any other label first puts the
  // previous label back, then takes the capture.
  if (captureLabel_ >= 0) {
    labelCapture_.PutBack(p->labels[static_cast<size_t>(captureLabel_)]);
    if (captureLabel_ == label) {
      StopCapture();
      return;
    }
  }
  // The capture opens with the current clear key, which the first frontend label may have set.
  OpenCapture(clearKey_);
  captureLabel_ = label;
  labelCapture_.Mark(p->labels[static_cast<size_t>(label)]);
  Changed();
}

void WizardModel::StopCapture() {
  if (WizardPage* p = page();
      p && captureLabel_ >= 0 && captureLabel_ < static_cast<int>(p->labels.size()))
    labelCapture_.PutBack(p->labels[static_cast<size_t>(captureLabel_)]);
  labelCapture_.Close();
  captureLabel_ = -1;
  Changed();
}

bool WizardModel::KeyCaptured(int code) {
  return Captured(code, false);
}

bool WizardModel::JoystickCaptured(const JoystickEvent& event) {
  // Joysticks count only on picture pages, with remapping on, while the host polls, and on a
  // control's release.
  if (shown_ != Shown::Picture || !remap_ || !host_.Polling() || !event.released) return false;
  return Captured(PackJoystickCode(event.control), true);
}

bool WizardModel::Check(int& code, bool joystick, const BindingLabel& label) {
  const std::string& name = pageName_;
  if (StartsWith(name, "tabhyperspin")) {
    const int in = code;
    Run(joystick ? checks_.frontendJoystick : checks_.frontendKey, code);
    // Only a frontend refusal (a non-zero code turned into 0) rejects. A code the check changed to
    // another non-zero value is kept.
    if (in != 0 && code == 0) return false;
    if (OneOf(label.functionName, kLauncherKeys)) {
      // For the launcher's three keys, the launcher check runs on the code as captured, and that
      // code, not the frontend's version, is bound.
      MessagesOnly(joystick ? checks_.launcherJoystick : checks_.launcherKey, in);
      code = in;
    }
    return true;
  }
  if (StartsWith(name, "tabrocketlauncher"))
    return Unchanged(joystick ? checks_.launcherJoystick : checks_.launcherKey, code);
  if (StartsWith(name, "tabxbox") || StartsWith(name, "tabcapcom")) {
    // On controller pages, the RetroArch check and then the MAME check must each leave the code as
    // it was.
    if (!Unchanged(joystick ? checks_.retroArchJoystick : checks_.retroArchKey, code)) return false;
    if (!Unchanged(joystick ? checks_.mameJoystick : checks_.mameKey, code)) return false;
    if (OneOf(label.functionName, kFrontendDirections))
      MessagesOnly(joystick ? checks_.frontendJoystick : checks_.frontendKey, code);
  }
  return true;
}

bool WizardModel::Captured(int code, bool joystick) {
  WizardPage* p = page();
  if (!p || captureLabel_ < 0) return false;
  bool set = false;
  {
    // A check may show a message box: the keys that close it must bind nothing.
    HookMute mute(hook_);
    // Polling stays off while the checks run. At the end it comes back only if a capture is open:
    // the refused label's or the next label's.
    host_.SetPolling(false);
    const size_t index = static_cast<size_t>(captureLabel_);
    // The first frontend key defines the clear key; everywhere else the clear key clears.
    const bool definesClearKey = pageName_ == "tabhyperspin1" && index == 0;
    // On every other label, the clear key becomes 0, an empty binding, before the checks see it.
    if (!definesClearKey && code == clearKey_) code = 0;
    if (Check(code, joystick, p->labels[index])) {
      // Only a code the checks accepted becomes the clear key, as it was bound.
      if (definesClearKey) clearKey_ = code;
      BindingLabel& l = p->labels[index];
      l.pending = false;
      l.tag = code;
      l.caption = joystick ? JoystickDisplayName(code) : KeyDisplayName(code);
      // nextLabel_ must be set before StopCapture resets captureLabel_ to -1.
      nextLabel_ = captureLabel_ + 1;
      StopCapture();
      MarkCollisions(p->labels);
      set = true;
      // This opens the next label's capture, or moves to the next page after the last label.
      CaptureNextBinding();
    }
    host_.SetPolling(captureLabel_ >= 0);
  }
  Changed();
  // False when the checks refused: the label keeps its capture and waits for another code.
  return set;
}

}  // namespace stickwell
