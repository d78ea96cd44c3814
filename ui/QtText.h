// Conversions between the system's UTF-16 texts and Qt's QString, at the edge
// between the window code and the platform-free code. Pure functions.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace ui {

inline QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::u16string ToU16(const QString& text) {
  return text.toStdU16String();
}

}  // namespace ui
