// Windows only: the program's Windows-1252 text to and from the UTF-16 of the wide-character
// API, whatever code page the system itself runs with.
#pragma once

#include <string>
#include <string_view>

namespace stickwell {

std::wstring Cp1252ToWide(std::string_view text);
// Characters the code page lacks become '?'; exact, when given, tells whether there were none.
std::string WideToCp1252(std::wstring_view text, bool* exact = nullptr);
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

}  // namespace stickwell
