/*
 * Turns engine strings and reports into the texts the window's erase controllers show. Paths pass
 * both ways through Qt's file-name encoding, engine reasons through EngineText, and system
 * messages through the local 8-bit encoding. ReasonOf picks, in order, the item's own reason, a
 * report's system error, then the name of the step reached. RefusalsText builds on it for the
 * first refused entry.
 */
#include "gui/erase_common.h"

#include <QByteArray>
#include <QFile>
#include <QLatin1Char>

#include "gui/engine_texts.h"
#include "gui/main_window.h"
#include "text/format.h"

namespace vantor {

std::string FileSystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString PathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

QString LocalText(const std::string& text) { return QString::fromLocal8Bit(QByteArray::fromStdString(text)); }

QString ReasonOf(const TShredReport& report) {
    if (!report.Reason.empty()) return EngineText(report.Reason);
    if (report.Error != 0) return LocalText(SystemErrorText(report.Error));
    return QString::fromStdString(TranslateText(ShredStepName(report.Step)));
}

QString ReasonOf(const TPlannedItem& planned) {
    if (!planned.Reason.empty()) return EngineText(planned.Reason);
    return QString::fromStdString(TranslateText(ShredStepName(planned.Step)));
}

QString RefusalsText(const ErasePlan& plan) {
    // Nothing is added when no entry was refused, or when a refusal was counted but none was
    // recorded as the first.
    if (plan.refused == 0 || !plan.firstRefused) return {};
    const TPlannedItem& first = *plan.firstRefused;
    return TForm1::tr("\n\nRefused by the erase and left where they are: %1. The first:").arg(plan.refused) +
           QLatin1Char('\n') + PathText(first.Path) + QStringLiteral(": ") + ReasonOf(first);
}

// English has no plural forms of its own in the translations (see PassesText).
QString ItemsText(qsizetype items) {
    // One item gets its own singular text; any other count, zero included, takes the %n plural
    // form.
    return items == 1 ? TForm1::tr("1 item") : TForm1::tr("%n items", nullptr, static_cast<int>(items));
}

QString MethodText(const TShredder& shredder) {
    return LocalText(TranslateText(ShredMethodTitle(shredder.IntMethod))) + QStringLiteral(", ") +
           PassesText(shredder.PassTotal());
}

}  // namespace vantor
