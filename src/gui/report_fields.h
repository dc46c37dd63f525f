#pragma once
// The erasure record's fields (organisation, operator, customer or case, asset tag, notes) as the
// settings page edits them: the user's report.conf, the same file vantor-cli reads. What the
// system's file (/etc/vantor/report.conf) sets is shown in the empty boxes as what applies.

#include <QCoreApplication>
#include <QGroupBox>
#include <QString>

#include <string>
#include <vector>

#include "report/erasure_report.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace vantor {

class ReportFieldsBox : public QGroupBox {
    Q_OBJECT
public:
    // Edits `userFile` (the user's own report.conf when empty), over the values of `systemFile`.
    explicit ReportFieldsBox(QWidget* parent = nullptr, std::string userFile = {},
                             std::string systemFile = report::kSystemFieldsFile);

    // The fields as the boxes hold them now.
    report::RecordFields Fields() const;
    // Reads both files again into the boxes; a file that cannot be read is said in a message box.
    void Reload();
    // Writes the boxes to the user's file; false, with a message box, when it cannot.
    bool Save();

    QPushButton* SaveButton() const { return save_; }

private:
    std::string userFile_;
    std::string systemFile_;
    std::vector<QLineEdit*> lines_;  // one per field of the table but the notes, in its order
    QPlainTextEdit* notes_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace vantor
