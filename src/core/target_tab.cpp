/*
 * Holds the part of a tab that no target changes: building a system's labels from its profile, the
 * question before leaving a system, and the route a captured code takes into a label.
 * BuildButtonLayout clears the tab and checks and loads the picture. It then creates one label per
 * player and button, asking the subclass for each function's binding. A capture goes KeyCaptured,
 * ApplyClearKey, the subclass's conversion, Refused, then AcceptCapture, which updates the label,
 * calls Accepted, closes the capture and recolours collisions.
 */
#include "core/target_tab.h"

#include "common/ansi.h"
#include "common/files.h"
#include "common/hook_bridge.h"
#include "common/input_code.h"
#include "common/joystick.h"
#include "common/text.h"
#include "common/winpath.h"
#include "core/advanced_config.h"

namespace stickwell {

int& LiveObjects() {
  static int count = 0;
  return count;
}

bool MarkCollisions(std::vector<BindingLabel>& labels) {
  for (BindingLabel& l : labels) l.color = LabelColor::ButtonFace;
  bool none = true;
  // Every pair (j < i) is compared, so when three labels share one code, all three turn yellow. A
  // code of 0 never collides.
  for (size_t i = 1; i < labels.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (labels[i].tag != 0 && labels[i].tag == labels[j].tag) {
        labels[i].color = labels[j].color = LabelColor::Yellow;
        none = false;
      }
  return none;
}

std::string LabelHint(int code, const std::string& targetText) {
  return InputDisplayName(code) + "->" + targetText;
}

TargetTab::TargetTab(TabContext& context, std::string targetName)
    : ctx_(context), targetName_(std::move(targetName)) {}

void TargetTab::FillSystemList() {}

void TargetTab::ShowPlayerLabels(int player) {
  selectedPlayer = player;
  for (BindingLabel& l : labels) l.visible = l.player == player;
  Changed();
}

bool TargetTab::ConfirmLeave(const std::string& question) {
  // A capture left open would take the keys meant for the question.
  ctx_.capture.StopBindingCapture();
  if (!modified) return true;
  // Yes with a failed save, and any answer other than Yes or No, fall through to the end: the
  // selection snaps back and modified stays set.
  MsgAnswer a = ctx_.boxes.Show(MsgKind::Confirmation, question, MsgButtons::YesNoCancel);
  if (a == MsgAnswer::Yes && Save(true)) return true;
  if (a == MsgAnswer::No) {
    modified = false;
    return true;
  }
  selectedIndex = loadedIndex;
  Changed();
  return false;
}

bool TargetTab::SystemPicked(int index) {
  if (!ConfirmLeave(Ansi("Vous avez modifié des touches. Voulez vous sauvegarder"))) return false;
  selectedIndex = index;
  // The result of LoadSystem is not used: SystemPicked answers true once the question is passed,
  // even when the load stopped.
  LoadSystem(index);
  return true;
}

namespace {

bool KnownPictureExtension(const std::string& path) {
  std::string ext = AnsiLowerCase(ExtractFileExt(path));
  return ext == ".bmp" || ext == ".jpg" || ext == ".jpeg" || ext == ".ico" || ext == ".png";
}

}  // namespace

void TargetTab::ClearLoadedSystem() {
  ctx_.capture.StopBindingCapture();  // the labels it would point at go away
  labels.clear();
  playerItems.clear();
  picturePath.clear();
  if (picture) picture->Clear();
  saveEnabled = false;
  modified = false;
  Changed();
}

bool TargetTab::BuildButtonLayout(TargetProfile& profile, int index, const std::string& section,
                                  const std::function<Binding(const std::string&)>& bindingOf) {
  // Both indices are set before anything can fail, so a stopped load still leaves the list
  // selection on this system.
  loadedIndex = index;
  selectedIndex = index;
  ClearLoadedSystem();

  transparentPicture = profile.TransparentImage(section);
  std::string picture = ctx_.paths.dataDir + "img\\" + profile.ImageFile(section);
  if (!KnownPictureExtension(picture)) {
    ctx_.boxes.Error("Extension de fichier image inconnue (" + ExtractFileExt(picture) + ")");
    return false;
  }
  if (!FileExists(picture)) {
    ctx_.boxes.Error(OpenErrorText(FileError(picture, Ansi("fichier ou dossier introuvable"))));
    return false;
  }
  if (this->picture) {
    std::string error;
    if (!this->picture->Load(picture, error)) {
      ctx_.boxes.Error(error);
      return false;
    }
  }
  picturePath = picture;

  try {
    maxPlayers = profile.MaxPlayers(section);
    buttonCount = profile.ButtonCount(section);
  } catch (const ProfileError& e) {
    ctx_.boxes.Error(e.what());
    Changed();
    return false;
  }
  // The players shown are the smaller of the program setting and the system's maximum; for
  // example, 4 and 2 give the items "1" and "2".
  int players = std::min(ctx_.settings.nbPlayers, maxPlayers);
  for (int p = 1; p <= players; ++p) playerItems.push_back(std::to_string(p));

  std::vector<BindingLabel> built;
  // Labels are stored player-major, at index (p-1)*buttonCount+(k-1), so with 3 buttons, player
  // 2's second label is index 4; the player field is 0-based.
  for (int p = 1; p <= players; ++p) {
    for (int k = 1; k <= buttonCount; ++k) {
      BindingLabel l;
      try {
        l.rect = ParseLabelRect(profile.PosBtn(section, k));
      } catch (const InvalidInteger& e) {
        ctx_.boxes.Error(e.what());
        playerItems.clear();
        Changed();
        return false;
      }
      l.player = p - 1;
      l.functionName = PutPlayer(profile.MapBtn(section, k), p);
      Binding b = bindingOf(l.functionName);
      l.tag = b.code;
      l.caption = InputDisplayName(b.code);
      l.hint = LabelHint(b.code, b.text);
      built.push_back(std::move(l));
    }
  }
  // Labels are stored only once all of them parsed, so a bad pos_btn leaves the list as empty as
  // ClearLoadedSystem left it.
  labels = std::move(built);
  ShowPlayerLabels(0);
  saveEnabled = CanSave();
  MarkCollisions(labels);
  Changed();
  return true;
}

std::vector<AdvancedRow> TargetTab::AdvancedRows() {
  return {};
}

void TargetTab::StoreAdvancedRows(const std::vector<AdvancedRow>&) {}

std::function<std::string(int&)> TargetTab::AdvancedKeyConverter() {
  return [this](int& code) { return ConvertKey(code); };
}

std::function<std::string(int&)> TargetTab::AdvancedJoystickConverter() {
  return [this](int& code) { return ConvertJoystick(code); };
}

int TargetTab::CaptureLabel() const {
  return ctx_.capture.targetTab() == this ? ctx_.capture.targetLabel() : -1;
}

void TargetTab::AcceptCapture(int label, int code, const std::string& targetText) {
  BindingLabel& l = labels[static_cast<size_t>(label)];
  l.tag = code;
  l.caption = InputDisplayName(code);
  l.hint = LabelHint(code, targetText);
  // Accepted runs with the label already holding the new code, before the capture stops and
  // collisions are recoloured.
  Accepted(label, code);
  ctx_.capture.StopBindingCapture();
  MarkCollisions(labels);
  modified = true;
  Changed();
}

int TargetTab::ApplyClearKey(int, int code) {
  return code == ctx_.capture.clearKey() ? 0 : code;
}

bool TargetTab::Refused(int in, int out, bool) const {
  return in != 0 && out == 0;
}

bool TargetTab::KeyCaptured(int code) {
  int label = CaptureLabel();
  if (label < 0) return false;
  // The joystick check happens before the clear key may zero the code, so the conversion is chosen
  // by the captured input.
  bool joystick = IsJoystickCode(code);
  code = ApplyClearKey(label, code);
  // A clear key reaches the conversion as 0, and the base Refused never counts an input of 0 as a
  // refusal.
  int in = code;
  std::string text;
  {
    CapturePause pause(ctx_.capture.host(), ctx_.hook);
    text = joystick ? ConvertJoystick(code) : ConvertKey(code);
  }
  if (Refused(in, code, joystick)) return false;  // the capture stays open
  AcceptCapture(label, code, text);
  return true;
}

bool TargetTab::JoystickCaptured(const JoystickEvent& event) {
  // Only a control's release counts, and only while the host polls. The control is packed into an
  // InputCode and handled like a key.
  if (!AcceptsJoysticks() || !ctx_.capture.host().Polling() || !event.released) return false;
  return KeyCaptured(PackJoystickCode(event.control));
}

}  // namespace stickwell
