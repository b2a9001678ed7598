#include "widgets/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace translations {

bool install()
{
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    const QStringList folders = { QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath) };
    for (const QString& folder : folders) {
        // "qt" is the catalogue that pulls in qtbase and the other modules' files beside it.
        if (t->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qt"), QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(t)) {
            translator = t;
            return true;
        }
    }
    delete t;
    return false;
}

} // namespace translations
