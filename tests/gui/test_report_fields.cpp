// The settings page's box for the erasure record's fields: it edits the same report.conf that
// vantor-cli reads, shows the system's values where the user set none, and says when it cannot
// read or write.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "gui/report_fields.h"
#include "gui_support.h"
#include "report/erasure_report.h"
#include "support/fixtures.h"

namespace vantor {
namespace {

using testing::ScriptedDialogs;
using testing::TempDir;

TEST(ReportFieldsBox, EditsTheFileTheCommandLineReads) {
    TempDir dir;
    testing::WriteFileText(dir / "system.conf", "organisation = Acme Datenschutz GmbH\noperator = Pförtner\n");
    testing::WriteFileText(dir / "user.conf", "operator = Anna Lünd\n");
    ScriptedDialogs dialogs;
    ReportFieldsBox box(nullptr, dir / "user.conf", dir / "system.conf");

    auto* organisation = box.findChild<QLineEdit*>(QStringLiteral("organisation"));
    auto* op = box.findChild<QLineEdit*>(QStringLiteral("operator"));
    auto* notes = box.findChild<QPlainTextEdit*>(QStringLiteral("notes"));
    ASSERT_TRUE(organisation && op && notes);
    // The user's own value in the box; the system's where the user has none, as a hint only.
    EXPECT_EQ(op->text(), QStringLiteral("Anna Lünd"));
    EXPECT_TRUE(organisation->text().isEmpty());
    EXPECT_EQ(organisation->placeholderText(), QStringLiteral("Acme Datenschutz GmbH"));

    QTest::keyClicks(box.findChild<QLineEdit*>(QStringLiteral("asset_tag")), QStringLiteral("INV-0042"));
    notes->setPlainText(QStringLiteral("Regal 4\nKarton 7"));
    QTest::mouseClick(box.SaveButton(), Qt::LeftButton);
    EXPECT_TRUE(dialogs.calls.empty());

    // What the record of the next erase gets: the system's, then the user's file.
    report::RecordFields fields;
    std::string error;
    ASSERT_TRUE(report::ReadFieldsFile(dir / "system.conf", fields, error)) << error;
    ASSERT_TRUE(report::ReadFieldsFile(dir / "user.conf", fields, error)) << error;
    EXPECT_EQ(fields.Organisation, "Acme Datenschutz GmbH");
    EXPECT_EQ(fields.Operator, "Anna Lünd");
    EXPECT_EQ(fields.AssetTag, "INV-0042");
    EXPECT_EQ(fields.Notes, "Regal 4\nKarton 7");

    // A fresh box shows what was saved.
    ReportFieldsBox again(nullptr, dir / "user.conf", dir / "system.conf");
    EXPECT_EQ(again.Fields().Notes, "Regal 4\nKarton 7");
}

TEST(ReportFieldsBox, SaysWhatItCannotReadOrWrite) {
    TempDir dir;
    testing::WriteFileText(dir / "user.conf", "operater = typo\n");
    ScriptedDialogs dialogs;
    ReportFieldsBox box(nullptr, dir / "user.conf", dir / "none.conf");
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_NE(dialogs.calls[0].find("Warning:"), std::string::npos);
    EXPECT_NE(dialogs.calls[0].find("user.conf:1"), std::string::npos) << dialogs.calls[0];

    // A file where the folder should be: it can be neither read nor written.
    testing::WriteFileText(dir / "blocked", "");
    ReportFieldsBox blocked(nullptr, dir / "blocked/report.conf", dir / "none.conf");
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1].rfind("Warning:", 0), 0u) << dialogs.calls[1];
    EXPECT_FALSE(blocked.Save());
    ASSERT_EQ(dialogs.calls.size(), 3u);
    EXPECT_EQ(dialogs.calls[2].rfind("Critical:The report fields could not be saved", 0), 0u) << dialogs.calls[2];
}

}  // namespace
}  // namespace vantor
