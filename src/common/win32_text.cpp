/*
 * Converts between byte strings and the UTF-16 of the wide-character API through
 * MultiByteToWideChar and WideCharToMultiByte, with the code page fixed to 1252 or UTF-8 rather
 * than the system's. Each conversion calls the API twice: first with no buffer to learn the output
 * length n, then to fill a string of exactly n characters.
 */
#include "common/win32_text.h"

#include <windows.h>

namespace stickwell {

namespace {

constexpr UINT kCodePage = 1252;

std::wstring ToWide(UINT codePage, std::string_view text) {
  // Empty input is answered at once, since these functions treat a zero length as an error.
  // Because the real size is passed rather than -1, n counts no terminating null.
  if (text.empty()) return {};
  int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

}  // namespace

std::wstring Cp1252ToWide(std::string_view text) {
  return ToWide(kCodePage, text);
}

std::wstring Utf8ToWide(std::string_view text) {
  return ToWide(CP_UTF8, text);
}

std::string WideToCp1252(std::wstring_view text, bool* exact) {
  if (exact) *exact = true;
  if (text.empty()) return {};
  // No best fit: "Ā" must not pass for "A", or one name would stand for another.
  BOOL lossy = FALSE;
  int size = static_cast<int>(text.size());
  int n = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr, 0,
                              nullptr, &lossy);
  std::string out(static_cast<size_t>(n), '\0');
  // Reset so that exact reports only the call that filled out.
  lossy = FALSE;
  WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, text.data(), size, out.data(), n, nullptr,
                      &lossy);
  // A character with no Windows-1252 byte sets lossy: it is written as the default '?', and exact
  // turns false.
  if (exact) *exact = !lossy;
  return out;
}

std::string WideToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  int size = static_cast<int>(text.size());
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace stickwell
