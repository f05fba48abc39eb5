// A tab over target profiles alone: its systems, pictures and labels show; nothing can be
// captured or saved. For the profiles' own checks, as a tab lists and loads them.
#pragma once

#include <string>
#include <vector>

#include "core/target_profile.h"
#include "core/target_tab.h"

namespace stickwell::testing {

class ProfileOnlyTab : public TargetTab {
 public:
  ProfileOnlyTab(TabContext& context, std::string targetName, std::vector<TargetProfile*> profiles)
      : TargetTab(context, std::move(targetName)), profiles_(std::move(profiles)) {}

  void FillSystemList() override {
    systems.clear();
    profileOf_.clear();
    for (size_t p = 0; p < profiles_.size(); ++p)
      for (const SystemEntry& e : ReadSystemList(*profiles_[p], ctx_.boxes)) {
        systems.push_back(e);
        profileOf_.push_back(static_cast<int>(p));
      }
    Changed();
    if (!systems.empty()) SystemPicked(0);
  }
  bool LoadSystem(int index) override {
    if (index < 0 || index >= static_cast<int>(systems.size())) return false;
    TargetProfile& profile =
        *profiles_[static_cast<size_t>(profileOf_[static_cast<size_t>(index)])];
    return BuildButtonLayout(profile, index, systems[static_cast<size_t>(index)].section,
                             [](const std::string&) { return Binding{}; });
  }
  bool Save(bool) override { return false; }
  bool CanSave() const override { return false; }

 protected:
  std::string ConvertKey(int& code) override {
    code = 0;
    return {};
  }
  std::string ConvertJoystick(int& code) override {
    code = 0;
    return {};
  }

 private:
  std::vector<TargetProfile*> profiles_;
  std::vector<int> profileOf_;  // for each system, which profile holds it
};

}  // namespace stickwell::testing
