/*
 * Builds a group box that holds one editor for each entry of report::FieldTable(), inside a scroll
 * area, with a save button below it. The notes field gets a multi-line box and every other field
 * gets a line box. Reload reads the system file and the user file: the user's values fill the
 * boxes and the system's values appear as placeholder text. Fields walks the table in the same
 * order to gather the trimmed text back into a RecordFields, and Save writes that to the user
 * file. The order of the table is the only link between each box in lines_ and its field, so every
 * walk must skip the notes entry when it steps through lines_.
 */
#include "gui/report_fields.h"

#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "gui/dialogs.h"

namespace vantor {

namespace {

// The labels of report::FieldTable() as lupdate finds them, so that the box shows them translated.
[[maybe_unused]] constexpr const char* kLabels[] = {
    QT_TRANSLATE_NOOP("vantor::ReportFieldsBox", "Organisation"),
    QT_TRANSLATE_NOOP("vantor::ReportFieldsBox", "Operator"),
    QT_TRANSLATE_NOOP("vantor::ReportFieldsBox", "Customer or case"),
    QT_TRANSLATE_NOOP("vantor::ReportFieldsBox", "Asset tag"),
    QT_TRANSLATE_NOOP("vantor::ReportFieldsBox", "Notes"),
    QT_TRANSLATE_NOOP("vantor::ReportFieldsBox", "Operator's title"),
    QT_TRANSLATE_NOOP("vantor::ReportFieldsBox", "Location"),
    QT_TRANSLATE_NOOP("vantor::ReportFieldsBox", "Phone or contact"),
    QT_TRANSLATE_NOOP("vantor::ReportFieldsBox", "Media source"),
    QT_TRANSLATE_NOOP("vantor::ReportFieldsBox", "Classification"),
    QT_TRANSLATE_NOOP("vantor::ReportFieldsBox", "Classification after"),
    QT_TRANSLATE_NOOP("vantor::ReportFieldsBox", "Data backed up"),
    QT_TRANSLATE_NOOP("vantor::ReportFieldsBox", "Backup location"),
    QT_TRANSLATE_NOOP("vantor::ReportFieldsBox", "Destination"),
    QT_TRANSLATE_NOOP("vantor::ReportFieldsBox", "Validator"),
    QT_TRANSLATE_NOOP("vantor::ReportFieldsBox", "Validator's title"),
    QT_TRANSLATE_NOOP("vantor::ReportFieldsBox", "Validator's organisation"),
    QT_TRANSLATE_NOOP("vantor::ReportFieldsBox", "Validator's location"),
    QT_TRANSLATE_NOOP("vantor::ReportFieldsBox", "Validator's phone or contact"),
};

// The notes entry is found by comparing the entry's member pointer, not its label or key.
bool IsNotes(const report::FieldInfo& field) { return field.member == &report::RecordFields::Notes; }

// Decodes the whole string by its size, so bytes after a zero byte are kept too.
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

ReportFieldsBox::ReportFieldsBox(QWidget* parent, std::string userFile, std::string systemFile)
    : QGroupBox(tr("Erasure report"), parent),
      userFile_(userFile.empty() ? report::UserFieldsFile() : std::move(userFile)),
      systemFile_(std::move(systemFile)) {
    setObjectName(QStringLiteral("ReportFields"));
    // The certificate's fields are many: they scroll inside the box rather than make the window
    // taller than a screen.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget(scroll);
    auto* form = new QFormLayout(rows);
    scroll->setWidget(rows);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(scroll);
    for (const report::FieldInfo& field : report::FieldTable()) {
        // This lookup finds a translation only because kLabels lists the same strings under this
        // context.
        const QString label = tr(field.label);
        QWidget* editor = nullptr;
        if (IsNotes(field)) {
            notes_ = new QPlainTextEdit(this);
            notes_->setTabChangesFocus(true);
            // Caps the notes box at five lines of its current font, so the other rows stay in
            // view.
            notes_->setMaximumHeight(notes_->fontMetrics().lineSpacing() * 5);
            editor = notes_;
        } else {
            auto* line = new QLineEdit(this);
            lines_.push_back(line);
            editor = line;
        }
        editor->setObjectName(QString::fromLatin1(field.key));
        editor->setAccessibleName(label);
        form->addRow(label + QLatin1Char(':'), editor);
    }
    save_ = new QPushButton(tr("&Save fields"), this);
    save_->setObjectName(QStringLiteral("SaveReportFields"));
    save_->setAccessibleName(tr("Save the report fields"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    outer->addLayout(buttons);
    // Save's result is dropped here because a failure already shows its own message box.
    connect(save_, &QPushButton::clicked, this, [this] { Save(); });
    // Reload must run after every editor exists, since it indexes lines_ by the table's order.
    Reload();
}

report::RecordFields ReportFieldsBox::Fields() const {
    report::RecordFields fields;
    std::size_t line = 0;
    for (const report::FieldInfo& field : report::FieldTable()) {
        // `line` moves on only for entries that are not the notes, so the first field after the
        // notes reads the lines_ slot that follows the last field before it.
        const QString text = IsNotes(field) ? notes_->toPlainText() : lines_[line++]->text();
        // Trimming makes a box of spaces save as empty, so after the next Reload it shows the
        // system's value again.
        fields.*(field.member) = text.trimmed().toStdString();
    }
    return fields;
}

void ReportFieldsBox::Reload() {
    report::RecordFields system;
    report::RecordFields user;
    std::string error;
    // The || stops at the first failure: if the system file cannot be read, the user file is not
    // read either, every box is cleared, and one warning shows the system file's error.
    if (!report::ReadFieldsFile(systemFile_, system, error) || !report::ReadFieldsFile(userFile_, user, error))
        Dialogs::Current().Warning(this, FromUtf8(error));
    std::size_t line = 0;
    for (const report::FieldInfo& field : report::FieldTable()) {
        // An empty box takes the system's value: it is shown greyed, as what the record gets.
        const QString own = FromUtf8(user.*(field.member));
        const QString fallback = FromUtf8(system.*(field.member));
        if (IsNotes(field)) {
            notes_->setPlainText(own);
            notes_->setPlaceholderText(fallback);
        } else {
            lines_[line]->setText(own);
            lines_[line]->setPlaceholderText(fallback);
            ++line;
        }
    }
}

bool ReportFieldsBox::Save() {
    std::string error;
    if (report::WriteFieldsFile(userFile_, Fields(), error)) return true;
    Dialogs::Current().Critical(this, tr("The report fields could not be saved: %1").arg(FromUtf8(error)));
    return false;
}

}  // namespace vantor
