#pragma once
// The progress dialog of an erase that is not one item: a whole folder, or the free space of a
// file system. The work runs on the worker and only updates counters; the dialog reads them a few
// times a second through `poll`, so no number of files in flight can flood the GUI thread.

#include <QDialog>
#include <QString>

#include <functional>

class QFontMetrics;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vantor {

// A caption such as "Eraser Progress (Pseudorandom pass 1/3) /mnt/disk/folder/file" for a label
// `width` pixels wide: the part before the path on a line of its own, kept whole as far as it
// fits, and the path (from its first separator after a blank) shortened in its middle, so that
// the method and both the top folders and the file's name stay in view.
QString TwoLineCaption(const QString& caption, const QFontMetrics& metrics, int width);

// What the dialog shows at one moment.
struct WorkSnapshot {
    QString heading;        // the item or phase being worked on (elided in the middle)
    QString details;        // lines of counts: files, bytes, free space, rate
    double fraction = 0;    // of the whole work done, 0 to 1; below 0 while the whole is not known yet
    double secondsLeft = -1;  // -1 while unknown
};

class WorkProgressDialog : public QDialog {
    Q_OBJECT
public:
    // `poll` runs on the GUI thread, now and then, while the dialog exists.
    WorkProgressDialog(const QString& title, std::function<WorkSnapshot()> poll, QWidget* parent = nullptr);

    // Reads the newest snapshot at once (the timer does it otherwise).
    void Refresh();
    // "Time left: 1 min 20 s"; empty while unknown.
    static QString TimeLeftText(double seconds);

    // Esc and the window's close button press Cancel; the dialog stays until the work stops.
    void reject() override;

signals:
    void CancelPressed();

private:
    std::function<WorkSnapshot()> poll_;
    QLabel* heading_;
    QLabel* details_;
    QLabel* estimate_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    QTimer* timer_;
};

}  // namespace vantor
