// The program's texts as QStrings for the windows: QTr and QTrF are Tr and
// TrF of base/i18n.h (same catalogue, same numbered arguments), taking
// QString arguments as well.
#pragma once

#include <QString>
#include <string>
#include <utility>

#include "base/i18n.h"

namespace orvex::app {

inline QString QTr(const char* id) { return QString::fromUtf8(base::Tr(id)); }

namespace qt_tr_detail {
inline std::string arg(const QString& text) { return text.toStdString(); }
template <typename T>
const T& arg(const T& value) {
  return value;
}
}  // namespace qt_tr_detail

template <typename... Args>
QString QTrF(const char* id, const Args&... args) {
  return QString::fromStdString(base::TrF(id, qt_tr_detail::arg(args)...));
}

}  // namespace orvex::app
