#include "app/InterfaceLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace InterfaceLanguage {

namespace {
// The system's interface language, code page 936.
constexpr const char* qtTranslations = "qtbase_zh_CN";
} // namespace

QTranslator* install(QCoreApplication& application)
{
    // Dates, sizes and file type names in the dialogs follow the interface, not the desktop.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* translator = new QTranslator(&application);
    if (!translator->load(QLatin1String(qtTranslations), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace InterfaceLanguage
