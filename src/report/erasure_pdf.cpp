// The erasure record as a PDF: HTML laid out by QTextDocument, which breaks the table of items
// across pages (repeating its header) and numbers them, printed through QPdfWriter. QtGui only.

#include <QGuiApplication>
#include <QtGlobal>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QString>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/storage.h"
#include "report/erasure_report.h"
#include "report/item_json.h"

namespace vantor::report {

namespace {

QString Html(const std::string& text) { return QString::fromStdString(DisplayPath(text)).toHtmlEscaped(); }

// A long path has no spaces to break at: a zero-width space after each separator lets the cell
// wrap it instead of running off the page.
QString HtmlPath(const std::string& path) {
    return Html(path).replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
}

QString Row(const QString& label, const QString& value) {
    return QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(label, value);
}

QString Number(std::uint64_t value) { return QString::number(static_cast<qulonglong>(value)); }

QString Bytes(std::uint64_t bytes) { return QString::fromStdString(HumanBytes(bytes)); }

QString ItemResult(const TShredReport& item, bool includePaths) {
    QString text = QLatin1String(OutcomeName(item.Outcome));
    if (item.Outcome != soDone) {
        const std::string reason = includePaths ? item.Reason : WithoutPaths(item.Reason);
        text += QStringLiteral(" (%1: %2)").arg(QLatin1String(ShredStepName(item.Step)), Html(reason));
    }
    if (item.Verify != vmNone) {
        text += item.Verified ? QStringLiteral("; verified (%1)").arg(Html(item.VerifyMethod))
                              : QStringLiteral("; not verified");
        if (item.BadBytes != 0)
            text += QStringLiteral(": %1 bad bytes from offset %2").arg(Number(item.BadBytes), Number(item.FirstBadOffset));
    }
    return text;
}

// The verdict in the table, with the number of its cause: many items share one cause, which is
// written out once below the table.
QString StorageText(const TShredReport& item, std::vector<std::string>& causes) {
    QString text = QLatin1String(StorageVerdictName(item.Storage));
    if (item.Storage == svUnknown && item.StorageReason.empty()) return text;
    auto found = std::find(causes.begin(), causes.end(), item.StorageReason);
    if (found == causes.end()) found = causes.insert(causes.end(), item.StorageReason);
    return text + QStringLiteral(" [%1]").arg(found - causes.begin() + 1);
}

QString RecordHtml(const ErasureRecord& record) {
    const RecordTotals totals = Totals(record);
    QString html = QStringLiteral(
        "<html><body style=\"font-family: 'DejaVu Sans', sans-serif; font-size: 9pt;\">"
        "<h1 style=\"font-size: 16pt;\">Vantor erasure report</h1>"
        "<table cellspacing=\"0\" cellpadding=\"2\">");
    html += Row(QStringLiteral("Operation"), Html(record.Operation));
    html += Row(QStringLiteral("Started"), Html(record.StartTime));
    html += Row(QStringLiteral("Ended"), Html(record.EndTime));
    html += Row(QStringLiteral("Host"), Html(record.Host));
    html += Row(QStringLiteral("User"), Html(record.User));
    html += Row(QStringLiteral("Program"), QStringLiteral("Vantor ") + Html(record.ProgramVersion));
    html += Row(QStringLiteral("Method"),
                Html(record.Method) + QStringLiteral(", %1 pass(es)").arg(record.Passes));
    html += Row(QStringLiteral("Verification"), QLatin1String(VerifyModeName(record.Verify)) + QStringLiteral(": ") +
                                                   Html(VerificationResult(record)));
    html += Row(QStringLiteral("Items"),
                QStringLiteral("%1: %2 done, %3 failed, %4 interrupted")
                    .arg(Number(totals.Items), Number(totals.Done), Number(totals.Failed), Number(totals.Interrupted)));
    html += Row(QStringLiteral("Bytes"), Bytes(totals.Bytes) + QStringLiteral(" in the items, ") +
                                            Bytes(totals.BytesOverwritten) + QStringLiteral(" written over all passes"));
    html += Row(QStringLiteral("Storage"),
                QStringLiteral("%1 in place, %2 copies may remain, %3 not reachable, %4 unknown")
                    .arg(Number(totals.InPlace), Number(totals.CopiesMayRemain), Number(totals.NotReachable),
                         Number(totals.StorageUnknown)));
    for (const std::string& notice : record.Notices)
        html += Row(QStringLiteral("Notice"), Html(record.IncludePaths ? notice : WithoutPaths(notice)));
    html += QStringLiteral("</table>");

    html += QStringLiteral(
        "<h2 style=\"font-size: 12pt;\">Items</h2>"
        "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\" style=\"border-collapse: collapse;\">"
        "<thead><tr style=\"background-color: #e8e8e8;\"><th>#</th>");
    if (record.IncludePaths) html += QStringLiteral("<th width=\"45%\">Path</th>");
    html += QStringLiteral("<th>Kind</th><th>Size</th><th>Result</th><th>Storage</th></tr></thead>");
    std::uint64_t number = 0;
    std::vector<std::string> causes;
    for (const TShredReport& item : record.Items) {
        html += QStringLiteral("<tr><td>%1</td>").arg(Number(++number));
        if (record.IncludePaths) html += QStringLiteral("<td>%1</td>").arg(HtmlPath(item.Path));
        html += QStringLiteral("<td>%1</td><td align=\"right\">%2</td><td>%3</td><td>%4</td></tr>")
                    .arg(QLatin1String(KindName(item.Kind)), Bytes(item.Size), ItemResult(item, record.IncludePaths),
                         StorageText(item, causes));
    }
    html += QStringLiteral("</table>");
    for (std::size_t i = 0; i < causes.size(); ++i)
        html += QStringLiteral("<p>[%1] %2</p>")
                    .arg(i + 1)
                    .arg(Html(record.IncludePaths ? causes[i] : WithoutPaths(causes[i])));
    if (!record.IncludePaths) html += QStringLiteral("<p>Paths are left out of this report.</p>");

    html += QStringLiteral(
        "<p>&nbsp;</p><p>&nbsp;</p>"
        "<p>Signature: ______________________________________"
        "&nbsp;&nbsp;&nbsp;Date: ____________________</p>"
        "<p>Name: ___________________________________________</p>"
        "</body></html>");
    return html;
}

}  // namespace

bool WritePdf(const ErasureRecord& record, const std::string& path, std::string& error) {
    if (QGuiApplication::instance() == nullptr) {
        error = "no QGuiApplication to draw the PDF with";
        return false;
    }
    QPdfWriter writer(QString::fromStdString(path));
    writer.setTitle(QStringLiteral("Vantor erasure report"));
    writer.setCreator(QStringLiteral("Vantor ") + QString::fromStdString(record.ProgramVersion));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                     QPageLayout::Millimeter));
    QTextDocument document;
    document.setHtml(RecordHtml(record));
    document.print(&writer);
    // QPdfWriter says nothing of a file it could not open but an empty page count; look at the file.
    FILE* written = std::fopen(path.c_str(), "rb");
    if (written == nullptr) {
        error = SystemErrorText(errno);
        return false;
    }
    std::fseek(written, 0, SEEK_END);
    const long size = std::ftell(written);
    std::fclose(written);
    if (size <= 0) {
        error = "the PDF could not be written";
        return false;
    }
    return true;
}

struct PdfSession::State {
    int argc = 1;
    char name[16] = "vantor";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
};

// Qt's chatter about a desktop session that a command line never has (no XDG_RUNTIME_DIR, ...)
// is not the user's business; its critical messages still are.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "vantor-cli: %s\n", message.toLocal8Bit().constData());
}

PdfSession::PdfSession() : state_(std::make_unique<State>()) {
    if (QGuiApplication::instance() != nullptr) return;
    qInstallMessageHandler(QuietQtMessages);
    // No display is needed to draw a PDF; a user's own choice of platform still stands.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    state_->app = std::make_unique<QGuiApplication>(state_->argc, state_->argv);
}

PdfSession::~PdfSession() = default;

}  // namespace vantor::report
