// The MAME tab: the default system, drivers and layout systems of Mame.ini and MamePerso.ini,
// and their bindings as MAME port sequences, saved into MAME's controller file (Stickwell.cfg)
// or the layout file through the cfg file layer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/backup.h"
#include "core/advanced_config.h"
#include "core/mame_cfg_file.h"
#include "core/mame_layout.h"
#include "core/mame_tokens.h"
#include "core/name_value_list.h"
#include "core/target_tab.h"

namespace stickwell {

class MameTab : public TargetTab {
 public:
  MameTab(TabContext& context, TargetProfile& mameIni, TargetProfile& mamePerso,
          MameTokens& tokens);

  void FillSystemList() override;
  bool LoadSystem(int index) override { return LoadMameSystem(index); }
  bool Save(bool takeLabels) override { return SaveMameBindings(takeLabels); }
  bool CanSave() const override { return true; }

  bool LoadMameSystem(int index);
  // Writes the loaded system into its controller file; false (with the reason shown) when the
  // file could not be read or written; the modified mark then stays.
  bool SaveMameBindings(bool takeLabels);

  // The advanced list: the default system's inputs without a label on the picture.
  bool AdvancedAvailable() const override { return loadedIndex == 0 && saveEnabled; }
  std::vector<AdvancedRow> AdvancedRows() override;
  void StoreAdvancedRows(const std::vector<AdvancedRow>& rows) override;

  // Systems from this index on come from MamePerso.ini (the user's own).
  int builtInCount() const { return builtInCount_; }

  // The system's bindings: port type (with " DEC"/" INC" for an analog port's sequences) to
  // MAME sequence, in the order the ports are written.
  NameValueList MameBindings;
  std::vector<std::string> MameFunctionNames;
  std::string section;
  std::string MameSystemName;
  std::string MameCtrlrFile;

  std::string ControllerFilePath() const;
  std::string LayoutFilePath() const;

  // Where the save of a layout system shows its copy into the games' cfg files (the window's
  // status bar, the wizard's label); without one it works unseen.
  MameLayoutProgress* layoutProgress = nullptr;
  // Off: a layout system's save writes MameButton.cfg only, not the games' cfg files (the
  // wizard, when Mame.db cannot be read).
  bool copyLayoutToGames = true;
  // Mame.db as the layout systems read it, once per run.
  const MameDbCopy& mameDb() const { return mameDb_; }
  // Builds and reads Mame.db for the layout systems now, as their save would; false when it
  // cannot be read (why was shown).
  bool EnsureMameDb();

 protected:
  std::string ConvertKey(int& code) override { return tokens_.MameKeyToToken(code); }
  std::string ConvertJoystick(int& code) override { return tokens_.MameJoyToToken(code); }
  void Accepted(int label, int code) override;

 private:
  void SetBinding(std::string_view name, const std::string& sequence) {
    SetMameSequence(MameBindings, name, sequence);
  }
  // The code a sequence read from a file shows; a blank sequence becomes "NONE".
  int CodeOfSequence(std::string& sequence);
  // A sequence that is neither empty, NONE nor one token this program reads (several tokens,
  // an unknown one).
  bool Unreadable(const std::string& sequence);
  std::string TokenOfCode(int code);
  void ReadControllerFile();
  // Rewrites the system's input element, the file backed up first, then points mame.ini at
  // the controller file; throws FileError with nothing written when a file cannot be used.
  void WriteControllerFile();
  TargetProfile& ProfileOf(int index);
  // layoutProgress, or a display that shows nothing.
  MameLayoutProgress& LayoutDisplay();

  TargetProfile& mameIni_;
  TargetProfile& mamePerso_;
  MameTokens& tokens_;
  int builtInCount_ = 0;
  // Per label: the sequence it was loaded with when this program cannot show it, and whether a
  // capture changed the label since.
  std::vector<std::string> keptSequences_;
  std::vector<bool> touched_;
  MameDbCopy mameDb_;
};

}  // namespace stickwell
