#include "app/InterfaceLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace InterfaceLanguage {

namespace {
// The system's interface language, code page 936.
constexpr const char* qtTranslations = "qtbase_zh_CN";
} // namespace

QTranslator* install(QCoreApplication& application)
{
    auto* translator = new QTranslator(&application);
    if (!translator->load(QLatin1String(qtTranslations), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace InterfaceLanguage
