/*
 * Splits and adjusts Windows paths as plain strings, with '\' and '/' both counted as separators.
 * NameStart finds where the file name begins, and the extract functions cut around that point. The
 * extension rules look at the name alone, so a dot in a folder name never counts.
 */
#include "common/winpath.h"

#include "common/text.h"

namespace stickwell {

bool IsPathDelimiter(char c) {
  return c == '\\' || c == '/';
}

std::string IncludeTrailingBackslash(std::string_view path) {
  std::string out(path);
  // An empty path becomes "\".
  if (out.empty() || !IsPathDelimiter(out.back())) out += '\\';
  return out;
}

std::string ExcludeTrailingBackslash(std::string_view path) {
  std::string out(path);
  // Only one delimiter goes: "a\\" becomes "a\".
  if (!out.empty() && IsPathDelimiter(out.back())) out.pop_back();
  return out;
}

namespace {
// Scans from the end and returns the index just past the last '\', '/' or ':', or 0 when there is
// none. For "C:a.txt" it returns 2, so the path is "C:" and the name is "a.txt".
size_t NameStart(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsPathDelimiter(path[i - 1]) || path[i - 1] == ':') return i;
  return 0;
}
}  // namespace

std::string ExtractFilePath(std::string_view path) {
  return std::string(path.substr(0, NameStart(path)));
}

std::string ExtractFileName(std::string_view path) {
  return std::string(path.substr(NameStart(path)));
}

std::string ExtractFileExt(std::string_view path) {
  std::string name = ExtractFileName(path);
  // For "dir.v1\readme" the name has no dot, so the extension is "". For ".profile" the whole name
  // is the extension and the base name is "".
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ExtractFileBaseName(std::string_view path) {
  std::string name = ExtractFileName(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

size_t FindSubPath(std::string_view path, std::string_view sub) {
  // An empty sub counts as absent, so RemoveSubPath returns the path unchanged.
  if (sub.empty()) return std::string_view::npos;
  return FindText(path, sub);
}

std::string RemoveSubPath(std::string_view path, std::string_view sub) {
  size_t at = FindSubPath(path, sub);
  std::string out(path);
  if (at != std::string::npos) out.erase(at, sub.size());
  return out;
}

}  // namespace stickwell
