#pragma once
// The stand-in draws the system's CJK faces with the one CJK family a Linux machine here carries
// (scripts/deps installs it). Tests that pin that family skip, saying why, on a machine without it.

#include "platform/gdi_font.h"

#include <QFontDatabase>
#include <QString>

#include <string>

namespace installedfonts {

inline const QString cjkFamily = QString::fromUtf8(winstub::installedCjkFamily);
inline const QString cjkFixedPitchFamily = QString::fromUtf8(winstub::installedCjkFixedPitchFamily);

inline bool cjkFamilyInstalled()
{
    return QFontDatabase::hasFamily(cjkFamily) && QFontDatabase::hasFamily(cjkFixedPitchFamily);
}

inline std::string missingCjkFamily()
{
    return cjkFamily.toStdString() + " is not installed (scripts/deps installs fonts-wqy-zenhei)";
}

} // namespace installedfonts
