#include "chrome/languagecatalogue.h"

#include <QCoreApplication>
#include <QTranslator>

QString LanguageCatalogue::path(const QString &languageCode)
{
    return QStringLiteral("://resources/languages/%1.qm").arg(languageCode);
}

bool LanguageCatalogue::install(QTranslator &translator, const QString &languageCode)
{
    // Empty but not null: QTranslator would otherwise append ".qm" and cut the name at "_" and ".",
    // so a code such as "cn_x" would quietly load another language.
    const QString none = QLatin1String("");
    if (!translator.load(path(languageCode), none, none, none))
        return false;
    return QCoreApplication::installTranslator(&translator);
}
