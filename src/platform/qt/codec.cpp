/*
 * Converts between Windows-1252 bytes and QString by passing through UTF-8 in each direction.
 */
#include "platform/qt/codec.h"

#include "common/text.h"

namespace stickwell {

QString ToQString(std::string_view ansi) {
  std::string utf8 = Cp1252ToUtf8(ansi);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQString(const QString& text) {
  return Utf8ToCp1252(text.toUtf8().toStdString());
}

}  // namespace stickwell
