#pragma once
// The record of the last erase (what was destroyed, when, how, with what result) and the
// "Save report..." buttons beside the result lines that write it as a PDF or as JSON. Without
// the report module in the build, no button is shown.

#include <QCoreApplication>

#include <mutex>
#include <vector>

#include "engine/report.h"
#include "engine/shredder.h"
#include "report/erasure_report.h"

class QPushButton;
class QWidget;

namespace vantor {

class ReportSaver {
    Q_DECLARE_TR_FUNCTIONS(ReportSaver)
public:
    // Whether reports can be written by this build.
    static bool Available();

    // A hidden "Save report..." button; a click saves the last record.
    QPushButton* MakeButton(QWidget* parent);

    // A new record with the shredder's settings, started now, every button hidden (GUI thread,
    // before the erase).
    void Begin(const TShredder& shredder);
    // Any thread, one call at a time or not.
    void Add(const TShredReport& report);
    // What concerned no single item (a trim done or refused); any thread.
    void Note(const std::string& notice);
    // What the record is of: "erase" unless told otherwise (GUI thread, after Begin).
    void SetOperation(const std::string& operation);
    // Ends the record (`cancelled`: the run was stopped by the user) and shows `button` alone,
    // when reports can be written.
    void End(QPushButton* button, bool cancelled = false);

    // Asks where, and writes the last record as PDF or JSON by the filter chosen (or the name's
    // ending). An error is shown in the error box.
    void Save(QWidget* parent);

    report::ErasureRecord Record() const;

private:
    mutable std::mutex mutex_;
    report::ErasureRecord record_;
    std::vector<QPushButton*> buttons_;
};

}  // namespace vantor
