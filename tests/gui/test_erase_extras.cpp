// What the window adds around an erase: the storage warning before it and the result line after
// it, read-back verification, the erasure report, the free-space wipe, and one progress dialog for
// a whole folder.

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QGroupBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/free_space.h"
#include "engine/attributes.h"
#include "engine/names.h"
#include "gui/main_window.h"
#include "gui/progress_dialog.h"
#include "gui/storage_warning.h"
#include "gui/work_progress.h"
#include "gui_support.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::Gate;
using testing::ListNames;
using testing::LoopImage;
using testing::MakeDirs;
using testing::PathExists;
using testing::ReadFileBytes;
using testing::ScriptedDialogs;
using testing::TempDir;
using testing::TmpfsMount;
using testing::WriteFileText;

using Calls = std::vector<std::string>;

const QString kErasedStyle = QStringLiteral("color: #008000;");

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

class EraseExtrasTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.show();
        Find<QCheckBox>("ckConfirmErase")->setChecked(false);
    }
    void TearDown() override { gate.Open(); }

    template <typename T>
    T* Find(const char* name) {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        if (!found) ADD_FAILURE() << "no " << name;
        return found;
    }
    void Erase(const char* button) {
        Find<QPushButton>(button)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Erasing(); }, 120000));
    }
    void SetBox(const char* box, const std::string& path) { Find<QLineEdit>(box)->setText(QFile::decodeName(path.c_str())); }
    std::string MakeTree(const std::string& root, const std::vector<std::string>& files) {
        MakeDirs(root);
        for (const std::string& file : files) WriteFileText(root + "/" + file, "contents of " + file);
        return root;
    }
    QLabel* FolderResult() { return Find<QLabel>("Label2"); }

    ScriptedDialogs dialogs;
    TempDir temp;
    Gate gate;
    TForm1 window;
};

// ---- the storage ------------------------------------------------------------------------------

// On storage where the overwrite may not reach the data, the user is told why and what helps
// before anything is touched: "Cancel" leaves the folder and the file as they were; "Erase anyway"
// erases, and the result line then gives the verdict and its reasons, with no box after the erase.
// The one question is the confirmation itself, so it names the item too. A tmpfs is overwritten in
// memory, in place (unless swap may hold its pages): the window follows the engine's verdict.
TEST_F(EraseExtrasTest, StorageThatMayKeepTheDataIsNamedBeforeTheErase) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<LoopImage>()> image;  // none: a tmpfs
        bool alwaysWarns;
        const char* resultReason;  // what the result line names when it warns
    };
    const std::vector<Case> cases = {
        {"tmpfs", nullptr, false, "swap is in use"},
        {"btrfs", [] { return std::make_unique<LoopImage>(128, "", "btrfs"); }, true, "btrfs"},
    };
    // The tmpfs case warns only while swap is on: swap must not come or go during a case.
    const testing::SwapStateLock swapState(testing::SwapStateLock::kDependsOnSwap);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TmpfsMount tmpfs("size=4m");
        std::unique_ptr<LoopImage> image = c.image ? c.image() : nullptr;
        const bool available = image ? image->Available() : tmpfs.Available();
        if (!available) {
            std::cout << "[  SKIPPED ] " << c.name << ": " << (image ? image->Reason() : tmpfs.Reason()) << "\n";
            continue;
        }
        const std::string root = (image ? image->MountPoint() : tmpfs.Path()) + "/tree";
        MakeTree(root, {"a", "b"});
        const TStorageVerdict verdict = StorageCheck().AssessPath(root + "/a").Verdict;
        const bool warns = verdict == svCopiesMayRemain || verdict == svNotReachable;
        EXPECT_TRUE(warns || !c.alwaysWarns) << StorageVerdictName(verdict);
        SetBox("Edit2", root);
        SetBox("Edit1", root + "/a");
        if (!warns) {
            dialogs.calls.clear();
            Erase("Button5");
            EXPECT_EQ(dialogs.calls, Calls{});
            EXPECT_FALSE(PathExists(root));
            continue;
        }
        dialogs.eraseAnywayAnswer = false;
        for (const char* button : {"Button5", "Button3"}) {
            dialogs.calls.clear();
            Erase(button);
            ASSERT_EQ(dialogs.calls.size(), 1u) << button;
            const std::string& warning = dialogs.calls[0];
            EXPECT_TRUE(StartsWith(warning, "EraseAnyway:")) << warning;
            EXPECT_NE(warning.find(c.name), std::string::npos) << warning;
            EXPECT_NE(warning.find(std::string(button) == "Button5" ? root : root + "/a"), std::string::npos) << warning;
            EXPECT_NE(warning.find("cannot be brought back"), std::string::npos) << warning;
            for (const char* help : {"encryption", "secure erase", "free space"})
                EXPECT_NE(warning.find(help), std::string::npos) << help << " in " << warning;
            EXPECT_EQ(ReadFileBytes(root + "/a"), testing::AsBytes("contents of a")) << button;
        }

        dialogs.calls.clear();
        dialogs.eraseAnywayAnswer = true;
        Erase("Button5");
        EXPECT_FALSE(PathExists(root));
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_TRUE(StartsWith(dialogs.calls[0], "EraseAnyway:")) << dialogs.calls[0];
        EXPECT_TRUE(FolderResult()->text().startsWith(QStringLiteral("Erased....    (2) Files Deleted, but ")))
            << FolderResult()->text().toStdString();
        EXPECT_TRUE(FolderResult()->text().contains(QString::fromLatin1(c.resultReason)))
            << FolderResult()->text().toStdString();
        EXPECT_TRUE(FolderResult()->toolTip().contains(QStringLiteral("encryption")));
        EXPECT_NE(FolderResult()->styleSheet(), kErasedStyle);
    }
}

// The result line reads the verdicts of the reports: any item whose storage may keep its data
// turns the plain success into an orange line that says which verdict and why, or what may
// remain and what would remove it; the whole is in its tool tip, no box follows, and however long
// the line, it wraps and the window keeps its size.
TEST_F(EraseExtrasTest, TheResultLineIsThePlainSuccessOnlyWhenEveryItemIsInPlace) {
    const std::string ext4Names = "ext4 keeps deleted names in its journal and in the freed blocks of removed folders "
                                  "until the journal is checkpointed, which needs root";
    struct Case {
        TStorageVerdict verdict;
        std::string line;
        bool namesMayRemain = false;  // the file system keeps the erased names out of reach
        bool attributesMayRemain = false;  // or the values of the attributes
        std::string reason = "injected reason";
    };
    const std::vector<Case> cases = {
        {svInPlace, "Successfuly Erased....    (2) Files Deleted"},
        {svUnknown, "Successfuly Erased....    (2) Files Deleted"},
        {svCopiesMayRemain, "Erased....    (2) Files Deleted, but copies may remain: injected reason"},
        {svNotReachable, "Erased....    (2) Files Deleted, but overwriting could not reach the old data: injected reason"},
        {svInPlace, "Erased....    (2) Files Deleted, but their names may remain on this drive.", true},
        {svInPlace, "Erased....    (2) Files Deleted, but values of their extended attributes may remain on this drive.",
         false, true},
        {svInPlace,
         "Erased....    (2) Files Deleted, but their names may remain on this drive. A free-space wipe of this drive "
         "as administrator would remove them.",
         true, false, ext4Names},
        {svCopiesMayRemain, "Erased....    (2) Files Deleted, but copies may remain: " + ext4Names + " " + ext4Names,
         false, false, ext4Names + " " + ext4Names}};
    window.ShredderObj.IntCheckStorage = false;
    const TItemReportEvent real = window.ShredderObj.OnItemReport;
    QCoreApplication::processEvents();
    const QSize size = window.size();
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        window.ShredderObj.OnItemReport = [&](TShredder& sender, const TShredReport& report) {
            TShredReport told = report;
            if (told.Kind == platform::EntryKind::Regular && told.Path.back() == 'b') {
                told.Storage = c.verdict;
                const bool noted = c.namesMayRemain || c.attributesMayRemain;
                told.StorageReason = noted ? "" : c.reason;
                told.NamesMayRemain = c.namesMayRemain;
                told.NamesReason = c.namesMayRemain ? c.reason : "";
                told.AttributesMayRemain = c.attributesMayRemain;
                told.AttributesReason = c.attributesMayRemain ? c.reason : "";
            }
            real(sender, told);
        };
        SetBox("Edit2", MakeTree(temp / ("tree" + std::to_string(index++)), {"a", "b"}));
        dialogs.calls.clear();

        Erase("Button5");

        EXPECT_EQ(dialogs.calls, Calls{});
        EXPECT_EQ(FolderResult()->text(), QString::fromStdString(c.line));
        EXPECT_EQ(FolderResult()->styleSheet() == kErasedStyle, FolderResult()->text().startsWith(QStringLiteral("Success")));
        if (FolderResult()->styleSheet() != kErasedStyle) {
            EXPECT_TRUE(FolderResult()->toolTip().contains(QString::fromStdString(c.reason)));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(window.size(), size);
    }
}

// Where the erase would leave the names on the device, the question before it says so, with
// why, and is asked even with the question turned off; the result line then says it once more.
// Switching off the step that clears names leaves them on any file system that keeps them on a
// device, root's included.
TEST_F(EraseExtrasTest, TheQuestionSaysWhenNamesMayRemain) {
    const std::string root = MakeTree(temp / "tree", {"a", "b"});
    const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string kept = JudgeNames(folder, false).reason;
    ::close(folder);
    if (kept.empty()) GTEST_SKIP() << "the temporary folder keeps no names on a device (tmpfs)";
    window.ShredderObj.IntClearNames = false;
    SetBox("Edit2", root);
    for (const bool erase : {false, true}) {
        SCOPED_TRACE(erase ? "erase anyway" : "cancel");
        dialogs.calls.clear();
        dialogs.eraseAnywayAnswer = erase;
        Erase("Button5");
        ASSERT_EQ(dialogs.calls.size(), 1u);
        const std::string& question = dialogs.calls[0];
        EXPECT_TRUE(StartsWith(question, "EraseAnyway:")) << question;
        EXPECT_NE(question.find("\n\nThe names of the erased items"), std::string::npos) << question;
        EXPECT_NE(question.find("may remain on this storage:\n- " + kept + "\n"), std::string::npos) << question;
        EXPECT_EQ(PathExists(root), !erase);
    }
    EXPECT_TRUE(FolderResult()->text().startsWith(QStringLiteral("Erased....    (2) Files Deleted, but ")));
    EXPECT_TRUE(FolderResult()->text().contains(QStringLiteral("their names")))
        << FolderResult()->text().toStdString();
}

// What would remove names and values that only an administrator may clear: with the privileged
// helper the window asks for consent, without it a free-space wipe as administrator; the question
// and the result line say the same. Reasons no administrator's step clears get no such sentence.
TEST(StorageWarning, SaysWhatWouldRemoveWhatAnAdministratorMayClear) {
    const std::string ext4Names = "ext4 keeps deleted names in its journal and in the freed blocks of removed folders "
                                  "until the journal is checkpointed, which needs root";
    const std::string ext4Values = "ext4 keeps older copies of the inode and of its attribute block in its journal "
                                   "until the journal is checkpointed, which needs root";
    const std::string btrfsNames = "btrfs copies every changed folder block elsewhere and keeps the old copies, which "
                                   "the erase cannot reach";
    struct Case {
        bool consent;
        std::string names;
        std::string values;
        const char* remedy;  // null: none
    };
    const Case cases[] = {
        {false, ext4Names, ext4Values, "A free-space wipe of this drive as administrator would remove them."},
        {true, ext4Names, "", "Vantor will ask for an administrator's consent to clear them after the erase."},
        {true, "", "security.selinux belongs to the kernel; " + ext4Values,
         "Vantor will ask for an administrator's consent to clear them after the erase."},
        {false, btrfsNames, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names + " / " + c.values);
        EXPECT_EQ(StorageWarning::WhatRemovesThem(c.consent).toStdString(),
                  c.consent ? cases[1].remedy : cases[0].remedy);
        StorageWarning warning(c.consent);
        if (!c.names.empty()) warning.AddNames(c.names);
        if (!c.values.empty()) warning.AddAttributes(c.values);
        EXPECT_FALSE(warning.InPlace());
        const std::string question = warning.Question(QStringLiteral("/home/user/tree")).toStdString();
        const std::string line = warning.Summary().toStdString();
        for (const std::string& reason : {c.names, c.values})
            if (!reason.empty()) {
                EXPECT_NE(question.find(reason), std::string::npos) << question;
            }
        // Before the erase the remedy is the helper's consent where it can be asked; after it,
        // what consent allowed is done, and what is left needs the wipe.
        const std::pair<std::string, const char*> saids[] = {{question, c.remedy},
                                                              {line, c.remedy ? cases[0].remedy : nullptr}};
        for (const auto& [said, remedy] : saids) {
            if (remedy) {
                EXPECT_NE(said.find(remedy), std::string::npos) << said;
            }
            EXPECT_EQ(said.find("administrator") != std::string::npos, remedy != nullptr) << said;
        }
    }
}

// The reasons the engine itself gives a normal user on ext4 are the ones an administrator's
// checkpoint clears: the question before such a user's erase says so, and what would help.
TEST(StorageWarning, ANormalUsersErasesOnExt4AreToldWhatAnAdministratorWouldClear) {
    LoopImage image(16);
    if (!image.Available()) GTEST_SKIP() << image.Reason();
    const int folder = ::open(image.MountPoint().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The engine's verdicts for a user who may not checkpoint the journal.
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            _exit(2);
        const std::string said = JudgeNames(folder, true).reason + "\n" + JudgeAttributes(folder).reason;
        _exit(::write(pipe[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 3);
    }
    ::close(pipe[1]);
    ::close(folder);
    std::string said;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    StorageWarning warning(false);
    warning.AddNames(said.substr(0, said.find('\n')));
    warning.AddAttributes(said.substr(said.find('\n') + 1));
    const std::string question = warning.Question(QStringLiteral("tree")).toStdString();
    EXPECT_NE(question.find("The names of the erased items and values of their extended attributes may remain"),
              std::string::npos)
        << question;
    EXPECT_NE(question.find(StorageWarning::WhatRemovesThem(false).toStdString()), std::string::npos) << question;
}

// ---- verification and the report ---------------------------------------------------------------

TEST_F(EraseExtrasTest, TheVerifyBoxReadsBackTheLastPassOfEveryFile) {
    window.ShredderObj.IntCheckStorage = false;
    auto* verify = Find<QCheckBox>("ckVerifyLastPass");
    EXPECT_FALSE(verify->isChecked());
    EXPECT_EQ(verify->text(), QStringLiteral("Verify the last pass"));
    std::atomic<int> readBacks = 0;
    window.ShredderObj.OnStartingVerify = [&](TShredder&, const std::string&, std::int32_t pass, std::int32_t total) {
        EXPECT_EQ(pass, total);
        ++readBacks;
    };
    for (const bool checked : {true, false}) {
        SCOPED_TRACE(checked ? "checked" : "unchecked");
        verify->setChecked(checked);
        readBacks = 0;
        SetBox("Edit2", MakeTree(temp / (checked ? "verified" : "unverified"), {"a", "b"}));
        Erase("Button5");
        EXPECT_EQ(window.ShredderObj.IntVerify, checked ? vmLastPass : vmNone);
        EXPECT_EQ(readBacks, checked ? 2 : 0);
    }
}

// After an erase, "Save report..." beside the result line writes the erase's record; with a JSON
// filter chosen, a JSON document that parses and names the items.
TEST_F(EraseExtrasTest, SaveReportWritesTheLastErasesRecord) {
    window.ShredderObj.IntCheckStorage = false;
    auto* save = Find<QGroupBox>("GroupBox1")->findChild<QPushButton*>(QStringLiteral("SaveReport"));
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->isHidden());
    const std::string root = MakeTree(temp / "tree", {"a", "b"});
    SetBox("Edit2", root);
    Erase("Button5");
#if !defined(VANTOR_HAVE_REPORT)
    EXPECT_TRUE(save->isHidden());
    GTEST_SKIP() << "this build has no report module";
#else
    ASSERT_FALSE(save->isHidden());
    dialogs.calls.clear();
    dialogs.saveAnswer = QFile::decodeName((temp / "record").c_str());
    dialogs.saveFilterAnswer = QStringLiteral("JSON document (*.json)");
    save->click();
    EXPECT_EQ(dialogs.calls, Calls{"SaveFileName:Save report"});
    // A name that tells when, proposed in the folder the last report went to.
    const QRegularExpression proposedName(QStringLiteral("^vantor-report-\\d{8}-\\d{6}\\.pdf$"));
    EXPECT_TRUE(proposedName.match(QFileInfo(dialogs.saveProposed).fileName()).hasMatch())
        << dialogs.saveProposed.toStdString();
    QFile written(QFile::decodeName((temp / "record.json").c_str()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The name's ending is added from the filter; the PDF filter writes a PDF of the same record.
    dialogs.saveFilterAnswer = QStringLiteral("PDF document (*.pdf)");
    save->click();
    EXPECT_EQ(QFileInfo(dialogs.saveProposed).absolutePath(), QFile::decodeName(temp.Path().c_str()));
    EXPECT_TRUE(proposedName.match(QFileInfo(dialogs.saveProposed).fileName()).hasMatch())
        << dialogs.saveProposed.toStdString();
    const testing::Bytes pdf = ReadFileBytes(temp / "record.pdf");
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(pdf.size(), 5))),
              "%PDF-");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(written.readAll(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QString text = QString::fromUtf8(document.toJson());
    EXPECT_TRUE(text.contains(QFile::decodeName((root + "/a").c_str()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QFile::decodeName((root + "/b").c_str()))) << text.toStdString();
#endif
}

// ---- the free space -----------------------------------------------------------------------------

// The group's erase fills the free space of a small ext4 and gives it back: its work folder is gone;
// the files that were there, and a user's folder that merely carries the work folders' prefix,
// are untouched.
TEST_F(EraseExtrasTest, TheFreeSpaceEraseLeavesNoWorkFolder) {
    LoopImage image(24);
    VANTOR_REQUIRE_LOOP_IMAGE(image);
    const std::string kept = image.MountPoint() + "/kept";
    WriteFileText(kept, "kept contents");
    const std::string namedAlike = std::string(kFreeSpaceWorkPrefix) + "my-notes";
    MakeDirs(image.MountPoint() + "/" + namedAlike);
    WriteFileText(image.MountPoint() + "/" + namedAlike + "/fill-0", "a user's notes");
    SetBox("FreeSpaceFolder", image.MountPoint());
    bool dialogSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            dialogSeen = dialogSeen || (qobject_cast<WorkProgressDialog*>(top) && top->isVisible());
    });
    watch.start(0);

    Erase("FreeSpaceErase");

    EXPECT_TRUE(dialogSeen);
    // The wipe ran: its line tells the verdict, and no box follows.
    EXPECT_EQ(dialogs.calls, Calls{});
    EXPECT_TRUE(Find<QLabel>("FreeSpaceResult")->text().startsWith(QStringLiteral("Wiped....    ")) ||
                Find<QLabel>("FreeSpaceResult")->text() == QStringLiteral("Free Space Wiped"))
        << Find<QLabel>("FreeSpaceResult")->text().toStdString();
    for (const std::string& name : ListNames(image.MountPoint()))
        EXPECT_TRUE(!StartsWith(name, kFreeSpaceWorkPrefix) || name == namedAlike) << name;
    EXPECT_EQ(ReadFileBytes(image.MountPoint() + "/" + namedAlike + "/fill-0"), testing::AsBytes("a user's notes"));
    EXPECT_EQ(ReadFileBytes(kept), testing::AsBytes("kept contents"));
}

// ---- the whole folder's progress ----------------------------------------------------------------

// Not silent, a folder gets one dialog for all its files, counting them as they are done; no dialog
// of a single item shows.
TEST_F(EraseExtrasTest, OneDialogCountsTheFilesOfTheWholeFolder) {
    window.ShredderObj.IntCheckStorage = false;
    EXPECT_EQ(window.ShredderObj.FilesInFlight, TShredder::kUsualFilesInFlight);
    std::atomic<int> filesReported = 0;
    window.ShredderObj.OnItemReport = [&, real = window.ShredderObj.OnItemReport](TShredder& sender,
                                                                                 const TShredReport& report) {
        real(sender, report);
        if (report.Kind == platform::EntryKind::Regular && ++filesReported == 3) gate.Wait();
    };
    int mostShown = 0;
    bool itemDialogShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        int shown = 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            shown += qobject_cast<WorkProgressDialog*>(top) != nullptr;
            itemDialogShown = itemDialogShown || qobject_cast<TVelProgressDialog*>(top);
        }
        mostShown = std::max(mostShown, shown);
    });
    watch.start(0);
    SetBox("Edit2", MakeTree(temp / "tree", {"a", "b", "c"}));

    Find<QPushButton>("Button5")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Waiting(); }, 30000));
    QLabel* details = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<WorkProgressDialog*>(top) && top->isVisible()) details = top->findChild<QLabel*>(QStringLiteral("Details"));
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return details->text().contains(QStringLiteral("Files: 3 of 3")); }, 5000))
        << details->text().toStdString();
    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Erasing(); }, 60000));

    EXPECT_EQ(mostShown, 1);
    EXPECT_FALSE(itemDialogShown);
    EXPECT_EQ(dialogs.calls, Calls{});
}

}  // namespace
}  // namespace vantor
