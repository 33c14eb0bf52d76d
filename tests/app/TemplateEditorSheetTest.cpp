/*
 * Drives the template editor through its widgets and then checks the manager's list, so sheet,
 * signals and store are tested as one chain. A button opens the sheet, the fields are filled, and
 * OK either stores a template and closes the sheet or raises an alert and leaves it open. Beeps
 * and alerts go to handlers that the fixture points at its own counters, with alertAnswer as the
 * button pressed. The manager is loaded before the panel is built, so a test starts with the list
 * htaccess, csv.
 */
#include "ScopedDefaults.h"
#include "TemplateEditorSheet.h"
#include "TemplateManager.h"
#include "TemplatesPanel.h"
#include "UserDefaults.h"
#include "UserInteraction.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {

class TemplateEditorSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come first: awakeFromNib creates htaccess and csv when the store holds no template
        // list, and the tests count on those two at rows 0 and 1.
        UserDefaults::standard().useVolatileStore();
        UserDefaults::standard().registerDefaults({{"lineSeparator", 0}});
        UserInteraction::setBeepHandler([this] { ++beeps; });
        // The answer is read when the alert is raised, so a test can change alertAnswer between
        // two clicks. It is the button's index in that alert's own list.
        UserInteraction::setAlertHandler([this](const AlertRequest &r) {
            alerts.append(r.message);
            return alertAnswer;
        });
        manager.awakeFromNib();
        panel = std::make_unique<TemplatesPanel>(&manager);
        panel->show();
        QApplication::processEvents();
    }

    // The panel goes while the manager it was given is still alive. The handlers captured this
    // fixture, so they are cleared before it is destroyed.
    void TearDown() override
    {
        panel.reset();
        UserInteraction::setBeepHandler({});
        UserInteraction::setAlertHandler({});
    }

    TemplateEditorSheet &sheet() { return *panel->editorSheet(); }

    QStringList names() const
    {
        QStringList list;
        for (const QVariant &v : manager.templates())
            list << v.toMap().value("name").toString();
        return list;
    }

    // Types into the widgets, not into the manager's editor record, so pressing OK afterwards also
    // covers the transfer from sheet to manager.
    void fill(const QString &name, const QString &extension, const QString &content)
    {
        sheet().tfName()->setText(name);
        sheet().tfExtension()->setText(extension);
        sheet().tfContent()->setPlainText(content);
    }

    ScopedDefaults defaults;
    TemplateManager manager;
    std::unique_ptr<TemplatesPanel> panel;
    int beeps = 0;
    int alertAnswer = 0;
    QStringList alerts;
};

TEST_F(TemplateEditorSheetTest, AddWithPlaceholderButtonsAndOK)
{
    panel->addButton()->click();
    ASSERT_TRUE(sheet().isVisible());
    EXPECT_EQ(sheet().tfName()->text(), QString());
    EXPECT_EQ(sheet().tfExtension()->text(), QStringLiteral("txt"));
    EXPECT_EQ(sheet().tfContent()->toPlainText(), QString());

    sheet().tfName()->setText(QStringLiteral("nginx"));
    sheet().tfExtension()->setText(QStringLiteral("conf"));
    sheet().tfContent()->setPlainText(QStringLiteral("rewrite ^"));
    // setPlainText leaves the cursor at the start, so without this the placeholders would land in
    // front of "rewrite ^".
    sheet().tfContent()->moveCursor(QTextCursor::End);
    for (const char *button : {"insertOldButton", "insertNewButton", "insertStatusButton", "insertRootButton",
                               "insertReturnButton"})
        sheet().findChild<QPushButton *>(QLatin1String(button))->click();
    EXPECT_EQ(sheet().tfContent()->toPlainText(),
              QStringLiteral("rewrite ^{old_page}{new_page}{status}{root}") + TemplateManager::lineMarker());

    sheet().lineSeparatorSelector()->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // signal is sent by hand to get the choice written to the defaults.
    emit sheet().lineSeparatorSelector()->activated(2);
    EXPECT_EQ(UserDefaults::standard().integerForKey("lineSeparator"), 2);

    sheet().okButton()->click();
    EXPECT_FALSE(sheet().isVisible());
    EXPECT_EQ(names(), (QStringList{"htaccess", "csv", "nginx"}));
    const QVariantMap stored = manager.templates().at(2).toMap();
    EXPECT_EQ(stored.value("extension").toString(), QStringLiteral("conf"));
    EXPECT_EQ(stored.value("lineSeparator").toInt(), 2);
    EXPECT_EQ(manager.currentOperation(), int(TemplateManager::Idle));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(TemplateEditorSheetTest, ValidationKeepsTheEditorOpenWithWhatWasTyped)
{
    struct Case {
        const char *name;
        const char *extension;
        const char *content;
        const char *message;
    };
    const Case cases[] = {
        {"", "txt", "{old_page}", "No template name"},
        {"mine", "", "{old_page}", "No template file extension"},
        {"mine", "txt", "", "No template content"},
    };
    // Each case blanks a single field, so exactly one message is due. The typed name and the two
    // stored templates must survive the refusal.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        alerts.clear();
        panel->addButton()->click();
        fill(QString::fromUtf8(c.name), QString::fromUtf8(c.extension), QString::fromUtf8(c.content));
        sheet().okButton()->click();
        EXPECT_EQ(alerts, QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(sheet().isVisible());
        EXPECT_EQ(sheet().tfName()->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(names(), (QStringList{"htaccess", "csv"}));
        sheet().cancelButton()->click();
        EXPECT_FALSE(sheet().isVisible());
    }
}

TEST_F(TemplateEditorSheetTest, CancelAndEscapeStoreNothing)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "cancel button");
        panel->addButton()->click();
        fill(QStringLiteral("unsaved"), QStringLiteral("txt"), QStringLiteral("{old_page}"));
        // Escape in a QDialog ends in reject(), so calling it covers the key without a key event.
        if (escape)
            sheet().reject();
        else
            sheet().cancelButton()->click();
        EXPECT_FALSE(sheet().isVisible());
        EXPECT_EQ(manager.currentOperation(), int(TemplateManager::Idle));
        EXPECT_EQ(names(), (QStringList{"htaccess", "csv"}));
    }
}

TEST_F(TemplateEditorSheetTest, InsertingReplacesTheSelection)
{
    panel->addButton()->click();
    sheet().tfContent()->setPlainText(QStringLiteral("from OLD to"));
    QTextCursor cursor = sheet().tfContent()->textCursor();
    // In "from OLD to" the word OLD takes positions 5 to 7, so anchor 5 and end 8 select it and
    // leave both spaces.
    cursor.setPosition(5);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    sheet().tfContent()->setTextCursor(cursor);
    manager.insertOld();
    EXPECT_EQ(sheet().tfContent()->toPlainText(), QStringLiteral("from {old_page} to"));
}

TEST_F(TemplateEditorSheetTest, EditingTheSelectedTemplateShowsItsLineEndingAndReplacesIt)
{
    manager.setEditor({QStringLiteral("crlf"), QStringLiteral("txt"), QStringLiteral("{old_page}")});
    manager.add(false);
    fill(QStringLiteral("crlf"), QStringLiteral("txt"), QStringLiteral("{old_page}"));
    // The separator is taken from the defaults when OK is pressed, so the template is stored with
    // 2. Going back to 0 afterwards means the 2 shown later has to come from the template.
    defaults.set("lineSeparator", 2);
    sheet().okButton()->click();
    defaults.set("lineSeparator", 0);

    // A double click on the row edits it.
    QTableView *table = panel->templatesTableView();
    // selectRow does not emit doubleClicked, so the row is selected first, checked in the manager,
    // and the signal then sent by hand.
    table->selectRow(2);
    ASSERT_EQ(manager.selectedRow(), 2);
    emit table->doubleClicked(table->model()->index(2, 0));
    ASSERT_TRUE(sheet().isVisible());
    EXPECT_EQ(sheet().lineSeparatorSelector()->currentIndex(), 2);
    EXPECT_EQ(sheet().tfName()->text(), QStringLiteral("crlf"));

    sheet().tfContent()->setPlainText(QStringLiteral("{new_page}"));
    sheet().okButton()->click();
    EXPECT_EQ(names(), (QStringList{"htaccess", "csv", "crlf"}));
    EXPECT_EQ(manager.templates().at(2).toMap().value("content").toString(), QStringLiteral("{new_page}"));
    // The row stays selected after the table reloads.
    EXPECT_EQ(manager.selectedRow(), 2);
    ASSERT_FALSE(table->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(table->selectionModel()->selectedRows().first().row(), 2);
}

TEST_F(TemplateEditorSheetTest, AddingANameThatExistsAsksFirst)
{
    // Cancel has to run first: it leaves the built-in csv content in place, which Replace then
    // overwrites. With the rounds swapped, the content check after Cancel would find the new text
    // already stored.
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer == 0 ? "Cancel" : "Replace");
        alertAnswer = answer;
        alerts.clear();
        panel->addButton()->click();
        fill(QStringLiteral("csv"), QStringLiteral("csv"), QStringLiteral("{old_page};{new_page}"));
        sheet().okButton()->click();
        EXPECT_EQ(alerts, QStringList{"Template exists"});
        EXPECT_EQ(sheet().isVisible(), answer == 0);
        EXPECT_EQ(names(), (QStringList{"htaccess", "csv"}));
        EXPECT_EQ(manager.templates().at(1).toMap().value("content").toString() == "{old_page};{new_page}",
                  answer == 1);
        if (sheet().isVisible())
            sheet().cancelButton()->click();
    }
}

// A copy takes extension and content from row 1 but leaves the name blank, so a new one must be
// typed before OK accepts it.
TEST_F(TemplateEditorSheetTest, AddingACopyOfTheSelectedTemplate)
{
    panel->templatesTableView()->selectRow(1);
    manager.add(true);  // Alt+click on Add, or the panel's context menu
    ASSERT_TRUE(sheet().isVisible());
    EXPECT_EQ(sheet().tfName()->text(), QString());
    EXPECT_EQ(sheet().tfExtension()->text(), QStringLiteral("csv"));
    EXPECT_EQ(sheet().tfContent()->toPlainText(), TemplateManager::csvContent());
}

TEST_F(TemplateEditorSheetTest, EditAndDeleteNeedASelection)
{
    panel->templatesTableView()->clearSelection();
    panel->editButton()->click();
    panel->deleteButton()->click();
    EXPECT_EQ(beeps, 2);
    EXPECT_FALSE(sheet().isVisible());

    panel->templatesTableView()->selectRow(0);
    panel->deleteButton()->click();
    EXPECT_EQ(names(), QStringList{"csv"});

    // Restoring asks first, then brings the built-in ones back.
    alertAnswer = 1;
    panel->factoryResetButton()->click();
    EXPECT_EQ(names(), QStringList{"csv"});
    // In this alert button 0 is Continue and 1 is Cancel, while in the name clash alert 0 cancels.
    alertAnswer = 0;
    panel->factoryResetButton()->click();
    EXPECT_EQ(names(), (QStringList{"htaccess", "csv"}));
}

} // namespace
