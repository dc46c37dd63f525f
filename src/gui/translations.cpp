#include "gui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include <string>

#include "text/format.h"

namespace vantor {

namespace {

std::string TranslateEngineText(const std::string& text) {
    return QCoreApplication::translate(kEngineTextContext, text.c_str()).toStdString();
}

}  // namespace

Translations::Translations(const QLocale& locale) {
    // The compiled translations are resources of the program (qt_add_translations in
    // src/gui/CMakeLists.txt).
    loaded_ = vantor_.load(locale, QStringLiteral("vantor"), QStringLiteral("_"), QStringLiteral(":/i18n"));
    if (loaded_) QCoreApplication::installTranslator(&vantor_);
    // Qt's own texts ("Cancel", "Yes", the file dialogs) come with Qt when its translations are
    // installed; without them those stay English.
    qtLoaded_ = qt_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (qtLoaded_) QCoreApplication::installTranslator(&qt_);
    SetTextTranslator(&TranslateEngineText);
}

Translations::~Translations() {
    SetTextTranslator(nullptr);
    if (qtLoaded_) QCoreApplication::removeTranslator(&qt_);
    if (loaded_) QCoreApplication::removeTranslator(&vantor_);
}

}  // namespace vantor
