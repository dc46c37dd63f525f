/*
 * Keeps the record of one erase under a mutex and fills it in stages. Begin resets it from the
 * shredder's settings on the GUI thread, Add and Note append to it from any thread, and End
 * finishes it and shows a single button. Save copies the record under the lock and writes the
 * copy. Every button that MakeButton creates is kept in buttons_, so Begin can hide them all and
 * End can show only the one beside the finished run. VANTOR_HAVE_REPORT decides whether the report
 * module fills and writes the record; without it, Available is false and no button is ever shown.
 */
#include "gui/report_saver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSizePolicy>

#include <string>

#include "gui/application.h"
#include "gui/dialogs.h"
#include "gui/settings_store.h"

namespace vantor {

bool ReportSaver::Available() {
#if defined(VANTOR_HAVE_REPORT)
    return true;
#else
    return false;
#endif
}

QPushButton* ReportSaver::MakeButton(QWidget* parent) {
    auto* button = new QPushButton(tr("Save re&port..."), parent);
    button->setObjectName(QStringLiteral("SaveReport"));
    // Hidden until an erase is over, keeping its place so the window never changes size.
    QSizePolicy policy = button->sizePolicy();
    // Keeps the button's place in the layout while it is hidden.
    policy.setRetainSizeWhenHidden(true);
    button->setSizePolicy(policy);
    button->hide();
    // The button is the connection's context, so the click handler is dropped together with it,
    // but `this` is captured and must outlive it.
    QObject::connect(button, &QPushButton::clicked, button, [this, parent] { RunHandler([this, parent] { Save(parent); }); });
    buttons_.push_back(button);
    return button;
}

void ReportSaver::Begin(const TShredder& shredder) {
    report::ErasureRecord record;
#if defined(VANTOR_HAVE_REPORT)
    record = report::BeginRecord(shredder);
    // The fields the settings page keeps; a file that cannot be read is said on the record itself.
    if (std::string error; !report::LoadFields(record.Fields, error))
        record.Notices.push_back("the report's fields could not be read: " + error);
#endif
    // Set after BeginRecord, so these three values replace whatever BeginRecord put there; any
    // data handler makes the method "Custom".
    record.Method = shredder.OnOverwriteDataReq ? "Custom" : ShredMethodTitle(shredder.IntMethod);
    record.Passes = shredder.PassTotal();
    record.Verify = shredder.IntVerify;
    {
        // The record is built outside the lock and moved in whole, so other threads see either the
        // old record or the new one.
        std::lock_guard lock(mutex_);
        record_ = std::move(record);
    }
    // The record shown so far is gone: no button may save the half-made one.
    for (QPushButton* button : buttons_) button->hide();
}

void ReportSaver::Add(const TShredReport& report) {
    std::lock_guard lock(mutex_);
#if defined(VANTOR_HAVE_REPORT)
    report::AddItem(record_, report);  // its file system found while its folder is still there
#else
    record_.Items.push_back(report);
#endif
}

void ReportSaver::Note(const std::string& notice) {
    std::lock_guard lock(mutex_);
    record_.Notices.push_back(notice);
}

void ReportSaver::SetOperation(const std::string& operation) {
    std::lock_guard lock(mutex_);
    record_.Operation = operation;
}

void ReportSaver::End(QPushButton* button, bool cancelled) {
    {
        std::lock_guard lock(mutex_);
        record_.Cancelled = cancelled;
#if defined(VANTOR_HAVE_REPORT)
        report::EndRecord(record_);
#endif
    }
    // A null `button` hides every button, and so does a build without reports.
    for (QPushButton* each : buttons_) each->setVisible(Available() && each == button);
}

report::ErasureRecord ReportSaver::Record() const {
    std::lock_guard lock(mutex_);
    // A copy is returned so that the file can be written without holding the lock.
    return record_;
}

void ReportSaver::Save(QWidget* parent) {
    const QString pdf = tr("PDF document (*.pdf)");
    const QString json = tr("JSON document (*.json)");
    QString filter = pdf;
    // A name that sorts by time, in the folder the last report went to.
    const QString proposed = QDir(ReportFolder()).filePath(
        QStringLiteral("vantor-report-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
        QStringLiteral(".pdf"));
    QString path = Dialogs::Current().SaveFileName(parent, tr("Save report"), proposed, pdf + QStringLiteral(";;") + json,
                                                   &filter);
    if (path.isEmpty()) return;
    SetReportFolder(QFileInfo(path).absolutePath());
    // For example, "scan" with the JSON filter becomes scan.json, "scan.pdf" with the JSON filter
    // stays PDF, and "scan.json" with the PDF filter is written as JSON.
    const bool asJson = path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive) ||
                        (filter == json && !path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive));
    const QString suffix = asJson ? QStringLiteral(".json") : QStringLiteral(".pdf");
    // The test ignores case, so a name such as "A.PDF" gets no second suffix.
    if (!path.endsWith(suffix, Qt::CaseInsensitive)) path += suffix;
    std::string error;
    bool written = false;
#if defined(VANTOR_HAVE_REPORT)
    const report::ErasureRecord record = Record();
    // The path is converted to the file system's 8-bit encoding for the report module.
    const std::string file = QFile::encodeName(path).toStdString();
    written = asJson ? report::WriteJson(record, file, error) : report::WritePdf(record, file, error);
#else
    error = "this build cannot write reports";
#endif
    // Without the report module, `written` stays false, so every save ends in this message.
    if (!written) Dialogs::Current().Critical(parent, QString::fromLocal8Bit(QByteArray::fromStdString(error)));
}

}  // namespace vantor
