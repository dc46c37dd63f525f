#pragma once
// What the window remembers between runs: every check box, radio button and number box on the
// Settings page (so the method and the passes too), each under a name that says what it holds
// ("Settings/ReduceMemoryUsage"; values an older version kept under the controls' object names,
// "Settings/CheckBox2", are carried over once), and the
// folders the pickers last looked in. Kept with QSettings as organisation "Vantor", application
// "Vantor": on Linux ~/.config/Vantor/Vantor.conf ($XDG_CONFIG_HOME/Vantor/Vantor.conf).
// The paths in the boxes are not kept: a box filled from the last run would make one click on
// Erase enough to destroy a folder that the user did not name in this one.

#include <QObject>
#include <QString>

class QSettings;

namespace vantor {

class TForm1;

inline constexpr char kSettingsOrganisation[] = "Vantor";
inline constexpr char kSettingsApplication[] = "Vantor";

// The window's settings in the user's settings file.
class SettingsStore {
public:
    // `enabled` false (--no-settings): Restore and Save do nothing, the defaults stay. Saves
    // after every erase of the window too, so a run that ends badly loses no setting.
    SettingsStore(TForm1& window, bool enabled);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Puts the remembered values into the window's controls; a control without a remembered
    // value, or with one of the wrong kind, keeps its default.
    void Restore();
    // Writes the controls' values and the picker folders to the file.
    void Save();
    // The file's path (for tests and the manual).
    static QString FileName();

private:
    TForm1& window_;
    bool enabled_;
    QMetaObject::Connection afterErase_;
};

// Where the pickers open: the folder that held the last path put into their box (in this run or
// a remembered one), when it still exists; empty for the picker's own default.
QString FolderPickerStart();
QString FilePickerStart();
// Where "Save report..." proposes its file: the folder the last report went to (remembered), or
// the home folder.
QString ReportFolder();
void SetReportFolder(const QString& folder);

}  // namespace vantor
