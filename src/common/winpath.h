// String rules on Windows paths ("X:\dir\file.ext"); core keeps every path in this form.
#pragma once

#include <string>
#include <string_view>

namespace stickwell {

bool IsPathDelimiter(char c);  // '\' or '/'
std::string IncludeTrailingBackslash(std::string_view path);
std::string ExcludeTrailingBackslash(std::string_view path);
// Folder part with its trailing backslash ("" when there is none): "C:\a\b.txt" -> "C:\a\".
std::string ExtractFilePath(std::string_view path);
// Name after the last backslash or drive colon.
std::string ExtractFileName(std::string_view path);
// Extension with its dot ("" when none): "a.tar.gz" -> ".gz".
std::string ExtractFileExt(std::string_view path);
// File name without its extension.
std::string ExtractFileBaseName(std::string_view path);
// Position of the first occurrence of sub in path, compared without regard to case, or npos.
size_t FindSubPath(std::string_view path, std::string_view sub);
// path without the first occurrence of sub (compared without regard to case); unchanged if absent.
std::string RemoveSubPath(std::string_view path, std::string_view sub);

}  // namespace stickwell
