// The maker's web site: the root address, and the pages the help menu opens.
#pragma once

#include <QString>

#include "base/i18n.h"

namespace orvex::app {

inline const QString kMakerName = QStringLiteral("Kelmar");
inline constexpr const char* kMakerCompany = base::N_("ケルマー計測株式会社");  // shown through QTr
inline const QString kSiteRoot = QStringLiteral("https://www.kelmar.example");
inline const QString kManualPage = QStringLiteral("/Orvex-1/manual1.htm");
inline const QString kProgrammingPage = QStringLiteral("/Orvex-1/manual6.htm");
inline const QString kHomePage = QStringLiteral("/index.html");

}  // namespace orvex::app
