#include "gui/settings_store.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>

#include <memory>

#include "gui/main_window.h"

namespace vantor {

namespace {

// The page whose controls are remembered, and the boxes whose folders the pickers start in.
constexpr char kSettingsPage[] = "TabSheet2";
constexpr char kFolderBox[] = "Edit2";
constexpr char kFileBox[] = "Edit1";
constexpr char kFolderPickerKey[] = "Folders/FolderPicker";
constexpr char kFilePickerKey[] = "Folders/FilePicker";
constexpr char kReportsKey[] = "Folders/Reports";

QString folderPickerStart;
QString filePickerStart;
QString reportFolder;

std::unique_ptr<QSettings> Open() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kSettingsOrganisation),
                     QString::fromLatin1(kSettingsApplication));
}

// Each control's value is kept under a name that says what it holds, so that the file can be read
// and edited by hand; a control not named here (added later) is kept under its object name.
struct NamedKey {
    const char* control;
    const char* key;
};
constexpr NamedKey kKeys[] = {
    {"CheckBox5", "MethodGutmann"},
    {"CheckBox6", "MethodUsDodECE"},
    {"CheckBox7", "MethodRcmp"},
    {"CheckBox8", "MethodOnes"},
    {"CheckBox9", "MethodUsDodE"},
    {"CheckBox10", "MethodPseudorandom"},
    {"sePasses", "Passes"},
    {"CheckBox2", "ReduceMemoryUsage"},
    {"CheckBox3", "DeleteSubfolders"},
    {"ckSilentDestroyFileDir", "SilentMode"},
    {"CheckBox4", "ExitWhenFinished"},
    {"ckConfirmErase", "AskBeforeErasing"},
    {"ckVerifyLastPass", "VerifyLastPass"},
};

QString OldKey(const QString& control) { return QStringLiteral("Settings/") + control; }

QString ControlKey(const QObject& control) {
    for (const NamedKey& named : kKeys) {
        if (control.objectName() == QLatin1String(named.control))
            return QStringLiteral("Settings/") + QLatin1String(named.key);
    }
    return OldKey(control.objectName());
}

// Values stored by earlier versions under the controls' object names move to their own names,
// once; a value already under the new name wins.
void CarryOverOldKeys(QSettings& settings) {
    for (const NamedKey& named : kKeys) {
        const QString old = OldKey(QLatin1String(named.control));
        if (!settings.contains(old)) continue;
        const QString key = QStringLiteral("Settings/") + QLatin1String(named.key);
        if (!settings.contains(key)) settings.setValue(key, settings.value(old));
        settings.remove(old);
    }
}

// The folder that held `path`: the folder box names a folder, and the picker opens in the one
// above it, where that folder was chosen.
QString HoldingFolder(const QString& path) {
    if (path.isEmpty()) return {};
    return QFileInfo(QDir::current().absoluteFilePath(path)).absolutePath();
}

QString ExistingFolder(const QString& folder) { return QFileInfo(folder).isDir() ? folder : QString(); }

// Every check box and radio button, and every number box, on the page, each by its name.
template <typename Control, typename Visit>
void ForEachNamed(QWidget* page, Visit visit) {
    if (page == nullptr) return;
    for (Control* control : page->findChildren<Control*>()) {
        if (!control->objectName().isEmpty()) visit(*control);
    }
}

}  // namespace

SettingsStore::SettingsStore(TForm1& window, bool enabled) : window_(window), enabled_(enabled) {
    afterErase_ = QObject::connect(&window_, &TForm1::EraseFinished, &window_, [this] { Save(); });
    // The pickers follow the boxes during the run, whatever filled them.
    if (auto* box = window_.findChild<QLineEdit*>(QString::fromLatin1(kFolderBox))) {
        QObject::connect(box, &QLineEdit::textChanged, box, [](const QString& text) {
            if (!text.isEmpty()) folderPickerStart = HoldingFolder(text);
        });
    }
    if (auto* box = window_.findChild<QLineEdit*>(QString::fromLatin1(kFileBox))) {
        QObject::connect(box, &QLineEdit::textChanged, box, [](const QString& text) {
            if (!text.isEmpty()) filePickerStart = HoldingFolder(text);
        });
    }
}

SettingsStore::~SettingsStore() { QObject::disconnect(afterErase_); }

QString SettingsStore::FileName() { return Open()->fileName(); }

void SettingsStore::Restore() {
    if (!enabled_) return;
    const std::unique_ptr<QSettings> stored = Open();
    CarryOverOldKeys(*stored);
    const QSettings& settings = *stored;
    QWidget* page = window_.findChild<QWidget*>(QString::fromLatin1(kSettingsPage));
    const auto restoreButton = [&settings](QAbstractButton& button) {
        const QString text = settings.value(ControlKey(button)).toString();
        if (text == QLatin1String("true") || text == QLatin1String("false"))
            button.setChecked(text == QLatin1String("true"));
    };
    ForEachNamed<QCheckBox>(page, restoreButton);
    ForEachNamed<QRadioButton>(page, restoreButton);
    ForEachNamed<QSpinBox>(page, [&settings](QSpinBox& box) {
        bool number = false;
        const int value = settings.value(ControlKey(box)).toString().toInt(&number);
        // A number outside the box's range would be clamped into a count the user never chose.
        if (number && value >= box.minimum() && value <= box.maximum()) box.setValue(value);
    });
    folderPickerStart = settings.value(QString::fromLatin1(kFolderPickerKey)).toString();
    filePickerStart = settings.value(QString::fromLatin1(kFilePickerKey)).toString();
    reportFolder = settings.value(QString::fromLatin1(kReportsKey)).toString();
}

void SettingsStore::Save() {
    if (!enabled_) return;
    const std::unique_ptr<QSettings> stored = Open();
    QSettings& settings = *stored;
    QWidget* page = window_.findChild<QWidget*>(QString::fromLatin1(kSettingsPage));
    const auto saveButton = [&settings](QAbstractButton& button) {
        settings.setValue(ControlKey(button), button.isChecked());
    };
    ForEachNamed<QCheckBox>(page, saveButton);
    ForEachNamed<QRadioButton>(page, saveButton);
    ForEachNamed<QSpinBox>(page, [&settings](QSpinBox& box) { settings.setValue(ControlKey(box), box.value()); });
    if (!folderPickerStart.isEmpty()) settings.setValue(QString::fromLatin1(kFolderPickerKey), folderPickerStart);
    if (!filePickerStart.isEmpty()) settings.setValue(QString::fromLatin1(kFilePickerKey), filePickerStart);
    if (!reportFolder.isEmpty()) settings.setValue(QString::fromLatin1(kReportsKey), reportFolder);
    settings.sync();
}

QString FolderPickerStart() { return ExistingFolder(folderPickerStart); }

QString FilePickerStart() { return ExistingFolder(filePickerStart); }

QString ReportFolder() {
    const QString folder = ExistingFolder(reportFolder);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

void SetReportFolder(const QString& folder) { reportFolder = folder; }

}  // namespace vantor
