// The one place where Windows-1252 bytes meet the windows' Unicode text.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace stickwell {
QString ToQString(std::string_view ansi);
std::string FromQString(const QString& text);
}  // namespace stickwell
