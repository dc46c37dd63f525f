#pragma once
// The Drives page: every whole drive with a check box, what it is (size, model, serial, the file
// behind a loop device) and what uses it; a drive that is refused says why and cannot be checked.
// Erase takes the checked drives all at once, each on a worker of its own with a progress row of
// its own, after one question that names them; Cancel stops all of them at their next block. The
// erase is the engine's erase job with the checked drives; its reports fill the rows, the line
// under the table and the record that "Save report..." writes.

#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/drive_erase.h"
#include "engine/erase_job.h"
#include "gui/work_runner.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace vantor {

class ReportSaver;
namespace privileged {
class HelperDriveErase;
}

class DrivesPage : public QWidget {
    Q_OBJECT
public:
    enum Column { ColDrive, ColSize, ColWhat, ColSerial, ColState, ColProgress, ColumnCount };

    explicit DrivesPage(QWidget* parent = nullptr);
    ~DrivesPage() override;

    // The host's settings for every drive erase (method, passes, custom data, ...); the page's
    // own Verify and Finish choices are applied after it, and its Cancel is the only cancel.
    // Default: one pass of random data.
    void SetConfigure(std::function<void(TShredder&)> configure) { configure_ = std::move(configure); }

    // Reads the drives again; not while an erase runs.
    void Refresh();
    // Checks the row of `path`, as a click on its box would (false: no such row, or refused).
    bool CheckDrive(const QString& path, bool checked = true);

    QTableWidget* Table() const { return table_; }
    QPushButton* EraseButton() const { return erase_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* RefreshButton() const { return refresh_; }
    QCheckBox* VerifyBox() const { return verify_; }
    QComboBox* FinishBox() const { return finish_; }
    // Hidden until an erase is over; saves its record.
    QPushButton* SaveReportButton() const { return saveReport_; }
    bool Running() const { return runner_.Running(); }
    // The reports of the last erase, one per drive in the order of the rows.
    const std::vector<TShredReport>& LastReports() const { return reports_; }

signals:
    // An erase is over and LastReports holds its reports (for the erasure record).
    void EraseFinished();

private:
    void StartErase();
    void CancelErase();
    void ShowProgress();
    void EraseDone();
    int RowOf(const std::string& path) const;
    // What a row says of its drive: free, refused and why, what its erase came to.
    void SetState(int row, const QString& state);
    void UpdateButtons();

    std::function<void(TShredder&)> configure_;
    std::vector<platform::Drive> drives_;  // as listed, one per row
    std::unique_ptr<TEraseJob> job_;       // the erase that runs or ran last
    // Only root may write to a whole drive: for anyone else the privileged helper runs the job,
    // once an administrator has consented, and this relays it. `whyNot_` says why it could not
    // start (nothing was touched then).
    bool asUser_ = false;
    std::unique_ptr<privileged::HelperDriveErase> helper_;
    bool helperStarted_ = false;
    std::string whyNot_;
    std::vector<platform::Drive> chosen_;
    // What the job's worker hands over: the drives at work (their progress is read from any
    // thread) and the reports.
    std::mutex fromJob_;
    std::vector<TDriveJob> jobs_;
    std::vector<TShredReport> reports_;
    std::unique_ptr<ReportSaver> record_;
    WorkRunner runner_;
    QTableWidget* table_;
    QPushButton* refresh_;
    QPushButton* erase_;
    QPushButton* cancel_;
    QCheckBox* verify_;
    QComboBox* finish_;
    QLabel* summary_;
    QPushButton* saveReport_;
    QTimer* poll_;
};

}  // namespace vantor
