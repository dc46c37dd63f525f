// What the window takes from outside: paths on its command line (which fill the boxes and erase
// nothing), the settings remembered from the last run, and the reader's language.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "gui/command_line.h"
#include "gui/engine_texts.h"
#include "gui/main_window.h"
#include "gui/settings_store.h"
#include "gui/translations.h"
#include "report/erasure_report.h"
#include "gui_support.h"
#include "text/format.h"

namespace vantor {
namespace {

using testing::ScriptedDialogs;

template <typename T>
T* Find(QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) throw std::runtime_error(std::string("no control ") + name);
    return found;
}

QStringList Args(std::initializer_list<const char*> words) {
    QStringList list;
    for (const char* word : words) list << QString::fromUtf8(word);
    return list;
}

class StartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(QDir(temp.path()).mkpath(QStringLiteral("folder one/inner")));
        ASSERT_TRUE(QDir(temp.path()).mkpath(QStringLiteral("folder two")));
        for (const char* name : {"file one", "file two", "folder one/inner/kept"}) {
            QFile file(Path(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("still here");
        }
        // Every QSettings of the test reads and writes below the temporary folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, temp.filePath(QStringLiteral("config")));
    }

    QString Path(const char* name) const { return temp.filePath(QString::fromUtf8(name)); }

    QTemporaryDir temp;
};

// ---- paths on the command line --------------------------------------------------------------

// One item fills its box as the window always did; several go to the list, every one of them
// (a missing one too, shown as not found), and the boxes stay empty; a single missing path is
// told rather than dropped.
TEST_F(StartTest, PathsFillTheBoxesOrTheListAndShowTheEraserPage) {
    struct Case {
        const char* what;
        QStringList paths;
        QString folderBox;
        QString fileBox;
        QStringList listed;
        QString status;
    };
    const QStringList several = {Path("file one"), Path("missing"), Path("folder one"), Path("file two"),
                                 Path("folder two")};
    const Case cases[] = {
        {"a folder", {Path("folder one")}, Path("folder one"), {}, {}, {}},
        {"a file", {Path("file one")}, {}, Path("file one"), {}, {}},
        {"several: all in the list", several, {}, {}, several, {}},
        {"the same path twice: one row", {Path("file one"), Path("file one")}, {}, {}, {Path("file one")}, {}},
        {"a missing path", {Path("missing")}, {}, {}, {}, QStringLiteral("Not found: ") + Path("missing")},
        {"none", {}, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TForm1 window;
        auto* pages = Find<QTabWidget>(window, "PageControl1");
        pages->setCurrentWidget(Find<QWidget>(window, "TabSheet3"));
        ApplyStartPaths(window, c.paths);
        EXPECT_EQ(Find<QLineEdit>(window, "Edit2")->text(), c.folderBox);
        EXPECT_EQ(Find<QLineEdit>(window, "Edit1")->text(), c.fileBox);
        auto* list = Find<QTreeWidget>(window, "ItemList");
        QStringList listed;
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            listed << list->topLevelItem(row)->data(0, Qt::AccessibleTextRole).toString();
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(Find<QGroupBox>(window, "GroupBoxItems")->isVisibleTo(&window), !c.listed.isEmpty());
        EXPECT_EQ(window.statusBar()->currentMessage(), c.status);
        EXPECT_EQ(pages->currentWidget() == Find<QWidget>(window, "TabSheet1"), !c.paths.isEmpty());
        EXPECT_FALSE(window.Erasing());
    }
    // Filling the boxes erased nothing.
    for (const char* name : {"file one", "file two", "folder one/inner/kept"}) EXPECT_TRUE(QFile::exists(Path(name)));
}

TEST_F(StartTest, RelativePathsAreTakenFromTheCurrentFolder) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(temp.path()));
    TForm1 window;
    ApplyStartPaths(window, {QStringLiteral("folder two")});
    TForm1 listWindow;
    ApplyStartPaths(listWindow, {QStringLiteral("folder two"), QStringLiteral("file two")});
    QDir::setCurrent(before);
    EXPECT_EQ(Find<QLineEdit>(window, "Edit2")->text(), Path("folder two"));
    auto* list = Find<QTreeWidget>(listWindow, "ItemList");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->data(0, Qt::AccessibleTextRole).toString(), Path("file two"));
}

TEST(StartOptions, ParsesPathsAndNoSettings) {
    const std::optional<StartOptions> plain = ParseStartOptions(Args({"vantor", "/a", "b c", "--", "--no-settings"}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->paths, Args({"/a", "b c", "--no-settings"}));
    EXPECT_FALSE(plain->noSettings);

    const std::optional<StartOptions> fresh = ParseStartOptions(Args({"vantor", "--no-settings", "/a"}));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->paths, Args({"/a"}));
    EXPECT_TRUE(fresh->noSettings);

    EXPECT_FALSE(ParseStartOptions(Args({"vantor", "--erase-now", "/a"})));
    EXPECT_TRUE(AsksForHelpOrVersion(Args({"vantor", "/a", "--version"})));
    EXPECT_TRUE(AsksForHelpOrVersion(Args({"vantor", "-h"})));
    EXPECT_FALSE(AsksForHelpOrVersion(Args({"vantor", "/a", "--no-settings"})));
}

// The program itself: help and version without a display, a wrong option is a usage error, and a
// window started on a file leaves it alone until it is ended.
TEST_F(StartTest, TheProgramAnswersAndErasesNothingByItself) {
    const auto run = [](const QStringList& arguments, QProcess& process, const QStringList& environment) {
        process.setProgram(QStringLiteral(VANTOR_GUI_PROGRAM));
        process.setArguments(arguments);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        for (const QString& pair : environment) env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        process.setProcessEnvironment(env);
        process.start();
        return process.waitForStarted();
    };
    {
        QProcess version;
        ASSERT_TRUE(run({QStringLiteral("--version")}, version, {}));
        ASSERT_TRUE(version.waitForFinished(30000));
        EXPECT_EQ(version.exitCode(), 0);
        EXPECT_TRUE(version.readAllStandardOutput().startsWith("vantor "));
    }
    {
        QProcess help;
        ASSERT_TRUE(run({QStringLiteral("--help")}, help, {}));
        ASSERT_TRUE(help.waitForFinished(30000));
        EXPECT_EQ(help.exitCode(), 0);
        EXPECT_TRUE(help.readAllStandardOutput().contains("--no-settings"));
    }
    {
        QProcess wrong;
        ASSERT_TRUE(run({QStringLiteral("--erase-now")}, wrong, {QStringLiteral("QT_QPA_PLATFORM=offscreen")}));
        ASSERT_TRUE(wrong.waitForFinished(30000));
        EXPECT_EQ(wrong.exitCode(), 2);
        EXPECT_TRUE(wrong.readAllStandardError().contains("erase-now"));
    }
    {
        QProcess window;
        ASSERT_TRUE(run({QStringLiteral("--no-settings"), Path("file one"), Path("folder one")}, window,
                        {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                         QStringLiteral("XDG_CONFIG_HOME=") + temp.filePath(QStringLiteral("xdg"))}));
        // Still running: waiting for the user, who never presses Erase.
        EXPECT_FALSE(window.waitForFinished(1500));
        window.terminate();
        window.waitForFinished(30000);
        EXPECT_TRUE(QFile::exists(Path("file one")));
        EXPECT_TRUE(QFile::exists(Path("folder one/inner/kept")));
        // --no-settings wrote nothing.
        EXPECT_FALSE(QDir(temp.filePath(QStringLiteral("xdg"))).exists());
    }
}

// ---- remembered settings --------------------------------------------------------------------

TEST_F(StartTest, SettingsAreKeptBetweenRuns) {
    {
        TForm1 window;
        SettingsStore store(window, true);
        store.Restore();  // nothing stored yet: the defaults stay
        EXPECT_TRUE(Find<QCheckBox>(window, "CheckBox10")->isChecked());
        Find<QCheckBox>(window, "CheckBox5")->click();  // Gutmann
        Find<QSpinBox>(window, "sePasses")->setValue(7);
        Find<QCheckBox>(window, "CheckBox2")->setChecked(false);
        Find<QCheckBox>(window, "CheckBox3")->setChecked(false);
        Find<QCheckBox>(window, "ckSilentDestroyFileDir")->setChecked(true);
        Find<QCheckBox>(window, "ckConfirmErase")->setChecked(false);
        // A box added to the page later is kept by its name without being listed anywhere.
        auto* added = new QCheckBox(Find<QWidget>(window, "GroupBox4"));
        added->setObjectName(QStringLiteral("ckAddedLater"));
        added->setChecked(true);
        Find<QLineEdit>(window, "Edit2")->setText(Path("folder one/inner"));
        Find<QLineEdit>(window, "Edit1")->setText(Path("folder two/picked"));
        store.Save();
    }
    EXPECT_TRUE(QFile::exists(SettingsStore::FileName()));
    EXPECT_TRUE(SettingsStore::FileName().startsWith(temp.path()));

    TForm1 window;
    auto* added = new QCheckBox(Find<QWidget>(window, "GroupBox4"));
    added->setObjectName(QStringLiteral("ckAddedLater"));
    SettingsStore store(window, true);
    store.Restore();
    for (const char* box : {"CheckBox6", "CheckBox7", "CheckBox8", "CheckBox9", "CheckBox10", "CheckBox2", "CheckBox3",
                            "ckConfirmErase", "CheckBox4"}) {
        EXPECT_FALSE(Find<QCheckBox>(window, box)->isChecked()) << box;
    }
    for (const char* box : {"CheckBox5", "ckSilentDestroyFileDir"}) {
        EXPECT_TRUE(Find<QCheckBox>(window, box)->isChecked()) << box;
    }
    EXPECT_TRUE(added->isChecked());
    EXPECT_EQ(Find<QSpinBox>(window, "sePasses")->value(), 7);
    // The boxes start empty; the pickers start where the paths were.
    EXPECT_TRUE(Find<QLineEdit>(window, "Edit2")->text().isEmpty());
    EXPECT_TRUE(Find<QLineEdit>(window, "Edit1")->text().isEmpty());
    EXPECT_EQ(FolderPickerStart(), Path("folder one"));
    EXPECT_EQ(FilePickerStart(), Path("folder two"));
}

// A file of an older version keeps its values under the controls' object names: they are read
// once, written under the names that say what they hold, and the old keys are gone; a value
// already under a new name is not overwritten by an old one.
TEST_F(StartTest, ValuesUnderTheOldKeysAreCarriedOverOnce) {
    {
        QSettings stored(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantor"),
                         QStringLiteral("Vantor"));
        stored.setValue(QStringLiteral("Settings/CheckBox10"), false);
        stored.setValue(QStringLiteral("Settings/CheckBox7"), true);
        stored.setValue(QStringLiteral("Settings/CheckBox2"), false);
        stored.setValue(QStringLiteral("Settings/CheckBox4"), true);
        stored.setValue(QStringLiteral("Settings/sePasses"), 5);
        stored.setValue(QStringLiteral("Settings/CheckBox3"), false);
        stored.setValue(QStringLiteral("Settings/DeleteSubfolders"), true);  // newer than the old key
    }
    {
        TForm1 window;
        SettingsStore store(window, true);
        store.Restore();
        EXPECT_FALSE(Find<QCheckBox>(window, "CheckBox10")->isChecked());
        EXPECT_TRUE(Find<QCheckBox>(window, "CheckBox7")->isChecked());
        EXPECT_FALSE(Find<QCheckBox>(window, "CheckBox2")->isChecked());
        EXPECT_TRUE(Find<QCheckBox>(window, "CheckBox4")->isChecked());
        EXPECT_TRUE(Find<QCheckBox>(window, "CheckBox3")->isChecked());
        EXPECT_EQ(Find<QSpinBox>(window, "sePasses")->value(), 5);
    }
    const QSettings stored(SettingsStore::FileName(), QSettings::IniFormat);
    for (const QString& key : stored.allKeys()) EXPECT_FALSE(key.contains(QStringLiteral("CheckBox"))) << key.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("Settings/sePasses")));
    EXPECT_EQ(stored.value(QStringLiteral("Settings/MethodPseudorandom")).toString(), QStringLiteral("false"));
    EXPECT_EQ(stored.value(QStringLiteral("Settings/MethodRcmp")).toString(), QStringLiteral("true"));
    EXPECT_EQ(stored.value(QStringLiteral("Settings/ExitWhenFinished")).toString(), QStringLiteral("true"));
    EXPECT_EQ(stored.value(QStringLiteral("Settings/Passes")).toInt(), 5);
    EXPECT_EQ(stored.value(QStringLiteral("Settings/DeleteSubfolders")).toString(), QStringLiteral("true"));
}

TEST_F(StartTest, AnEraseKeepsTheSettingsAtOnce) {
    TForm1 window;
    SettingsStore store(window, true);
    window.show();
    ScriptedDialogs dialogs;
    Find<QSpinBox>(window, "sePasses")->setValue(3);
    Find<QLineEdit>(window, "Edit1")->setText(Path("file two"));
    Find<QPushButton>(window, "Button3")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Erasing(); }, 120000));
    ASSERT_FALSE(QFile::exists(Path("file two")));
    const QSettings stored(SettingsStore::FileName(), QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("Settings/Passes")).toInt(), 3);
}

TEST_F(StartTest, NoSettingsStartsFromTheDefaultsAndKeepsNothing) {
    {
        QSettings stored(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantor"),
                         QStringLiteral("Vantor"));
        stored.setValue(QStringLiteral("Settings/CheckBox10"), false);
        stored.setValue(QStringLiteral("Settings/CheckBox7"), true);
        stored.setValue(QStringLiteral("Settings/sePasses"), 5);
    }
    const QString file = SettingsStore::FileName();
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray contents = before.readAll();

    TForm1 window;
    SettingsStore store(window, false);
    store.Restore();
    EXPECT_TRUE(Find<QCheckBox>(window, "CheckBox10")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(window, "CheckBox7")->isChecked());
    EXPECT_EQ(Find<QSpinBox>(window, "sePasses")->value(), 1);
    Find<QSpinBox>(window, "sePasses")->setValue(9);
    store.Save();
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), contents);
}

// A file edited by hand or by an older version: what does not fit a control leaves its default.
TEST_F(StartTest, StoredValuesThatDoNotFitKeepTheDefaults) {
    {
        QSettings stored(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantor"),
                         QStringLiteral("Vantor"));
        stored.setValue(QStringLiteral("Settings/sePasses"), 0);  // below the box's range
        stored.setValue(QStringLiteral("Settings/CheckBox3"), QStringLiteral("maybe"));
        stored.setValue(QStringLiteral("Settings/CheckBox2"), 3);
        stored.setValue(QStringLiteral("Folders/FolderPicker"), Path("gone"));
    }
    TForm1 window;
    SettingsStore store(window, true);
    store.Restore();
    EXPECT_EQ(Find<QSpinBox>(window, "sePasses")->value(), 1);
    EXPECT_TRUE(Find<QCheckBox>(window, "CheckBox3")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(window, "CheckBox2")->isChecked());
    EXPECT_TRUE(FolderPickerStart().isEmpty());
}

// ---- the German window ----------------------------------------------------------------------

TEST_F(StartTest, AGermanDesktopGetsTheGermanWindow) {
    const Translations german{QLocale(QLocale::German, QLocale::Germany)};
    ASSERT_TRUE(german.Loaded());
    TForm1 window;
    // The temporary folder's disk may judge "copies may remain"; the plain result line is meant.
    window.ShredderObj.IntCheckStorage = false;
    EXPECT_EQ(Find<QGroupBox>(window, "GroupBox1")->title(), QStringLiteral("Ordner löschen"));
    EXPECT_EQ(Find<QLabel>(window, "Label8")->text(), QStringLiteral("Ordner auswählen:"));
    EXPECT_EQ(Find<QPushButton>(window, "Button5")->text(), QStringLiteral("&Löschen"));
    EXPECT_EQ(Find<QCheckBox>(window, "CheckBox10")->text(), QStringLiteral("Pseudozufall - 1 Durchgang"));
    EXPECT_EQ(Find<QMenu>(window, "Files1")->title(), QStringLiteral("&Datei"));
    auto* pages = Find<QTabWidget>(window, "PageControl1");
    EXPECT_EQ(pages->tabText(pages->indexOf(Find<QWidget>(window, "TabSheet2"))), QStringLiteral("Einstellungen"));
    // The tab, the method's group and the button each have a word of their own.
    EXPECT_EQ(pages->tabText(pages->indexOf(Find<QWidget>(window, "TabSheet1"))), QStringLiteral("Vernichten"));
    EXPECT_EQ(pages->tabText(pages->indexOf(Find<QWidget>(window, "TabSheetDrives"))), QStringLiteral("Laufwerke"));
    EXPECT_EQ(Find<QGroupBox>(window, "GroupBox3")->title(), QStringLiteral("Verfahren"));
    // The free-space line has its subject.
    QStringList freeSpaceLabels;
    for (QLabel* label : Find<QGroupBox>(window, "FreeSpaceGroup")->findChildren<QLabel*>()) freeSpaceLabels << label->text();
    EXPECT_TRUE(freeSpaceLabels.contains(
        QStringLiteral("Freien Speicherplatz des Datenträgers überschreiben, auf dem dieser Ordner liegt:")))
        << freeSpaceLabels.join(QLatin1Char('|')).toStdString();
    // Plural forms by the count.
    Find<QSpinBox>(window, "sePasses")->setValue(3);
    EXPECT_EQ(Find<QCheckBox>(window, "CheckBox10")->text(), QStringLiteral("Pseudozufall - 3 Durchgänge"));
    EXPECT_EQ(Find<QCheckBox>(window, "CheckBox8")->text(), QStringLiteral("Einsen - 3 Durchgänge"));
    Find<QSpinBox>(window, "sePasses")->setValue(1);
    EXPECT_EQ(Find<QCheckBox>(window, "CheckBox10")->text(), QStringLiteral("Pseudozufall - 1 Durchgang"));
    // The engine's texts through TranslateText.
    EXPECT_EQ(TranslateText("%1 seconds"), "%1 Sekunden");

    // The result line of a single-file erase.
    ScriptedDialogs dialogs;
    window.show();
    Find<QLineEdit>(window, "Edit1")->setText(Path("file one"));
    Find<QPushButton>(window, "Button3")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Erasing(); }, 120000));
    EXPECT_FALSE(QFile::exists(Path("file one")));
    EXPECT_EQ(Find<QLabel>(window, "Label5")->text(), QStringLiteral("Erfolgreich gelöscht"));
    ASSERT_FALSE(dialogs.calls.empty());
    EXPECT_EQ(dialogs.calls.front().rfind("ConfirmErase:Die Datei löschen?", 0), 0u) << dialogs.calls.front();
    EXPECT_NE(dialogs.calls.front().find("\nVerfahren: Zufallsbytes, 1 Durchgang\n"), std::string::npos)
        << dialogs.calls.front();
}

TEST(Translations, EnglishNeedsNoneAndTheEngineKeepsItsEnglishWithout) {
    {
        const Translations english{QLocale(QLocale::English, QLocale::UnitedStates)};
        EXPECT_FALSE(english.Loaded());
        TForm1 window;
        EXPECT_EQ(window.findChild<QGroupBox*>(QStringLiteral("GroupBox1"))->title(), QStringLiteral("Folder Delete"));
    }
    EXPECT_EQ(TranslateText("%1 seconds"), "%1 seconds");
}

// Every text of the window and the engine has its German, and the German keeps the placeholders
// that the code fills in.
TEST(Translations, TheGermanIsComplete) {
    // A text added to the code is added to the .ts by lupdate, unfinished until it is translated.
    QFile source(QStringLiteral(VANTOR_GERMAN_TS));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray ts = source.readAll();
    EXPECT_FALSE(ts.contains("type=\"unfinished\"")) << "translations/vantor_de.ts has untranslated texts";
    EXPECT_FALSE(ts.contains("type=\"vanished\"")) << "translations/vantor_de.ts has texts no longer used";

    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(":/i18n/vantor_de.qm")));
    // The erasure record's fields as the Settings page names them.
    for (const report::FieldInfo& field : report::FieldTable())
        EXPECT_FALSE(german.translate("vantor::ReportFieldsBox", field.label).isEmpty()) << field.label;
    for (const char* text : EngineTexts()) {
        const QString translated = german.translate("vantor", text);
        EXPECT_FALSE(translated.isEmpty()) << text;
        for (const char* placeholder : {"%1", "%2", "%3", "%4"}) {
            EXPECT_EQ(QString::fromUtf8(text).contains(QLatin1String(placeholder)),
                      translated.contains(QLatin1String(placeholder)))
                << text;
        }
    }
}

// What the engine says is put together from parts (a refusal naming its mounts, a trim notice
// with its clauses, the counts of a job): the German window says each part in German and keeps
// the values (paths, sizes, devices); a text the engine has not told the window of stays as it is.
TEST(Translations, TheEnginesComposedTextsAreSaidInGerman) {
    const Translations german{QLocale(QLocale::German, QLocale::Germany)};
    ASSERT_TRUE(german.Loaded());
    const std::pair<const char*, const char*> cases[] = {
        {"in use: /dev/loop3 mounted on /mnt/a b; /dev/loop3p1 mounted on /media/x (/dev/loop3p1 lies on /dev/loop3)",
         "in Benutzung: /dev/loop3 eingehängt in /mnt/a b; /dev/loop3p1 eingehängt in /media/x (/dev/loop3p1 liegt auf "
         "/dev/loop3)"},
        {"the drive is read-only", "das Laufwerk ist schreibgeschützt"},
        {"The erase freed 4.0 MiB on /home, of which the file system trimmed 3.0 MiB, so that the device may erase "
         "them; the file system also trimmed 1.0 MiB of free space around them, which the erase had not freed",
         "Das Löschen hat 4.0 MiB auf /home freigegeben, davon hat das Dateisystem 3.0 MiB getrimmt, damit das Gerät "
         "sie löschen kann; das Dateisystem hat außerdem 1.0 MiB freien Speicherplatz um sie herum getrimmt, den das "
         "Löschen nicht freigegeben hatte"},
        {"Trimming the blocks that the erase freed on its file system needs root",
         "Das Trimmen der Blöcke, die das Löschen auf seinem Dateisystem freigegeben hat, erfordert Root-Rechte"},
        {"sda is not rotational (SSD or flash), sda can discard blocks (flash or thin provisioning): the device may "
         "keep older copies of the data",
         "sda ist kein rotierender Datenträger (SSD oder Flash), sda kann Blöcke verwerfen (Flash oder Thin "
         "Provisioning): das Gerät kann ältere Kopien der Daten behalten"},
        {"3 of 5 erased; 1 not found, 1 failed", "3 von 5 gelöscht; 1 nicht gefunden, 1 fehlgeschlagen"},
        {"/srv/report (draft).odt", "/srv/report (draft).odt"},
        {"an engine text the window was never told of", "an engine text the window was never told of"},
    };
    for (const auto& [english, said] : cases) EXPECT_EQ(EngineText(english), QString::fromUtf8(said)) << english;
}

}  // namespace
}  // namespace vantor
