#pragma once

#include <QString>

class QTranslator;

// The compiled translation catalogues embedded in the program, one per language code.
namespace LanguageCatalogue {

QString path(const QString &languageCode);

// Loads the catalogue for languageCode into translator and installs it for the whole application.
// An unknown or empty code leaves the source texts in place and says nothing.
bool install(QTranslator &translator, const QString &languageCode);

} // namespace LanguageCatalogue
