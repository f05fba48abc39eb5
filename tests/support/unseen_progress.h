// Progress displays nobody watches, for jobs run without a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/mame_db.h"
#include "core/mame_layout.h"

namespace stickwell::testing {

struct UnseenLayoutProgress : MameLayoutProgress {
  void ShowProgress(const std::string&) override {}
  void Busy(bool) override {}
};

struct UnseenDbProgress : MameDbProgress {
  void Advance(std::int64_t, std::int64_t, const std::vector<std::string>&) override {}
};

}  // namespace stickwell::testing
