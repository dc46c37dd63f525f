#pragma once
// The window speaks the reader's language: Vantor's own texts from the translations compiled into
// the program, Qt's standard buttons from Qt's, and the engine's texts through TranslateText.

#include <QLocale>
#include <QTranslator>

namespace vantor {

// The context of the texts that the engine hands to TranslateText.
inline constexpr char kEngineTextContext[] = "vantor";

// Installed for its lifetime: the translations for `locale`'s languages, where Vantor has one.
// Make it before the window, whose texts are set when it is built. English needs none.
class Translations {
public:
    explicit Translations(const QLocale& locale = QLocale::system());
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // Whether a translation of Vantor's own texts was found for the locale.
    bool Loaded() const { return loaded_; }

private:
    QTranslator vantor_;
    QTranslator qt_;
    bool loaded_ = false;
    bool qtLoaded_ = false;
};

}  // namespace vantor
