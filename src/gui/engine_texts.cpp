#include "gui/engine_texts.h"

#include <QtGlobal>

namespace vantor {

namespace {

// The context is kEngineTextContext (gui/translations.h); lupdate needs it written out.
constexpr const char* kTexts[] = {
    // The progress dialog's captions and estimates.
    QT_TRANSLATE_NOOP("vantor", "Eraser Progress (%1 pass %2/%3) %4"),
    QT_TRANSLATE_NOOP("vantor", "Eraser Verifying (pass %1/%2) %3"),
    QT_TRANSLATE_NOOP("vantor", "Custom"),
    QT_TRANSLATE_NOOP("vantor", "%1 days, %2 hours"),
    QT_TRANSLATE_NOOP("vantor", "%1 hours, %2 minutes"),
    QT_TRANSLATE_NOOP("vantor", "%1 minutes, %2 seconds"),
    QT_TRANSLATE_NOOP("vantor", "%1 seconds"),
    QT_TRANSLATE_NOOP("vantor", "<unknown>"),
    // The method titles.
    QT_TRANSLATE_NOOP("vantor", "Zeros"),
    QT_TRANSLATE_NOOP("vantor", "Ones"),
    QT_TRANSLATE_NOOP("vantor", "Pseudorandom data"),
    QT_TRANSLATE_NOOP("vantor", "RCMP (DSX)"),
    QT_TRANSLATE_NOOP("vantor", "US DoD 5220.22-M (E)"),
    QT_TRANSLATE_NOOP("vantor", "US DoD 5220.22-M (ECE)"),
    QT_TRANSLATE_NOOP("vantor", "Gutmann (35 pass)"),
    // The single-file erase's error messages.
    QT_TRANSLATE_NOOP("vantor", "File not found"),
    QT_TRANSLATE_NOOP("vantor", "Invalid filename"),
    QT_TRANSLATE_NOOP("vantor", "Too many open files"),
    QT_TRANSLATE_NOOP("vantor", "File access denied"),
    QT_TRANSLATE_NOOP("vantor", "Disk full"),
    // The step of a report that failed, when it gives no reason of its own.
    QT_TRANSLATE_NOOP("vantor", "done"),
    QT_TRANSLATE_NOOP("vantor", "open"),
    QT_TRANSLATE_NOOP("vantor", "size"),
    QT_TRANSLATE_NOOP("vantor", "write"),
    QT_TRANSLATE_NOOP("vantor", "sync"),
    QT_TRANSLATE_NOOP("vantor", "rename"),
    QT_TRANSLATE_NOOP("vantor", "truncate"),
    QT_TRANSLATE_NOOP("vantor", "times"),
    QT_TRANSLATE_NOOP("vantor", "delete"),
    QT_TRANSLATE_NOOP("vantor", "list folder"),
    QT_TRANSLATE_NOOP("vantor", "remove folder"),
    QT_TRANSLATE_NOOP("vantor", "changed under the walk"),
    QT_TRANSLATE_NOOP("vantor", "other file system"),
    QT_TRANSLATE_NOOP("vantor", "refused"),
    QT_TRANSLATE_NOOP("vantor", "cancelled"),
    QT_TRANSLATE_NOOP("vantor", "verify"),
    QT_TRANSLATE_NOOP("vantor", "command"),
    QT_TRANSLATE_NOOP("vantor", "bad input"),
    QT_TRANSLATE_NOOP("vantor", "other"),
    QT_TRANSLATE_NOOP("vantor", "not started"),
    QT_TRANSLATE_NOOP("vantor", "attributes"),
};

}  // namespace

std::span<const char* const> EngineTexts() { return kTexts; }

}  // namespace vantor
