// What the Windows file layer does after a failed ReplaceFile, open to its tests: the states a
// failure can leave cannot all be made to happen on demand.
#pragma once

#include <string>

namespace stickwell::files_detail {

// What is on disk once a failed ReplaceFile(full, tmp, keep) is made right: the old file in
// its place and nothing under the backup name (Untouched; tmp still there), the new file in
// place and the old one under the backup name (Replaced), or the old file only under the
// backup name (Stranded).
enum class AfterReplace { Untouched, Replaced, Stranded };
AfterReplace RecoverFailedReplace(const std::wstring& full, const std::wstring& tmp,
                                  const std::wstring& keep);

}  // namespace stickwell::files_detail
