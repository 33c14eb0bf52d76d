/*
 * Exercises TemplateManager without a window: lambdas catch its signals, and what it saved is read
 * back from the "templates" list in the defaults. An edit runs in a fixed order: add or
 * editSelected fills the editor record and emits openEditor, setEditor replaces what was filled
 * in, and editPanelOK validates, stores, emits closeEditor and returns to Idle. A refused OK
 * returns false and leaves the operation as it was, so the same edit can be tried again.
 */
#include "ScopedDefaults.h"
#include "TemplateManager.h"
#include "UserDefaults.h"
#include "UserInteraction.h"

#include <gtest/gtest.h>

namespace {

// Leaves out lineSeparator, which the built-in templates do not have either. Whole maps are
// compared key by key, so a test that expects a template saved through the editor must add that
// key itself.
QVariantMap tpl(const QString &name, const QString &content, const QString &extension)
{
    return {{"name", name}, {"content", content}, {"extension", extension}};
}

// Spelled out instead of taken from TemplateManager, so a changed marker makes these tests fail.
// U+FE0E asks for the text form of the arrow before it; together they are two QChars.
const QString kMarker = QString::fromUtf16(u"\u21A9\uFE0E");

// Every test starts with an empty store and records the beeps and alerts it causes; alerts are
// answered with the button index in `answer`.
class TemplateManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().useVolatileStore();
        UserInteraction::setBeepHandler([this] { ++beeps; });
        // Returns answer as it stands when the alert is raised, so one test can refuse and then
        // accept the same question.
        UserInteraction::setAlertHandler([this](const AlertRequest &r) {
            alerts.append(r);
            return answer;
        });
    }
    void TearDown() override
    {
        // The handlers hold a pointer to this fixture and must not outlive it.
        UserInteraction::setBeepHandler({});
        UserInteraction::setAlertHandler({});
    }
    QVariantList stored() const { return UserDefaults::standard().arrayForKey("templates"); }
    QStringList storedNames() const
    {
        QStringList names;
        for (const QVariant &v : stored())
            names << v.toMap().value("name").toString();
        return names;
    }

    ScopedDefaults defaults;
    int beeps = 0;
    int answer = 0;
    QList<AlertRequest> alerts;
};

TEST_F(TemplateManagerTest, FirstStartCreatesTheTwoBuiltInTemplates)
{
    TemplateManager manager;
    manager.awakeFromNib();
    EXPECT_TRUE(alerts.isEmpty());
    const QVariantList expected{
        tpl("htaccess", "redirect {status} \"{old_page}\" \"{root}{new_page}\"" + kMarker, "txt"),
        tpl("csv", "\"{old_page}\",\"{root}{new_page}\"" + kMarker, "csv"),
    };
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(manager.rowCount(), 2);
    EXPECT_EQ(manager.data(manager.index(1, 0)).toString(), "csv");
    EXPECT_EQ(manager.data(manager.index(0, 1)).toString(), "txt");

    // An existing list, even an empty one, is left alone.
    defaults.set("templates", QVariantList{});
    // A second manager stands for the next start. The built-in templates are created when the list
    // is absent, not when it is empty, so a user who deleted them all does not get them back.
    TemplateManager again;
    again.awakeFromNib();
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(TemplateManagerTest, FactoryResetPutsBuiltInsFirstAndKeepsUserTemplates)
{
    const QVariantMap a = tpl("A", "a", "txt");
    const QVariantMap b = tpl("B", "b", "txt");
    const QVariantMap userCsv = tpl("csv", "changed", "csv");
    // csv appears twice to show that both entries go, not just the first. A, csv, B, csv becomes
    // htaccess, csv, A, B: the built-in csv takes the place of the changed ones, and A and B keep
    // their order.
    defaults.set("templates", QVariantList{a, userCsv, b, userCsv});
    TemplateManager manager;

    answer = 1;  // "Cancel"
    manager.factoryReset(nullptr);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, "Factory reset templates");
    EXPECT_EQ(alerts[0].buttons, (QStringList{"Continue", "Cancel"}));
    EXPECT_EQ(storedNames(), (QStringList{"A", "csv", "B", "csv"}));

    answer = 0;  // "Continue"
    manager.factoryReset(nullptr);
    EXPECT_EQ(stored(), (QVariantList{TemplateManager::builtInTemplates().at(0),
                                      TemplateManager::builtInTemplates().at(1), a, b}));
}

TEST_F(TemplateManagerTest, AddingWithANameClash)
{
    defaults.set("templates", QVariantList{tpl("one", "1", "txt"), tpl("two", "2", "txt")});
    defaults.set("lineSeparator", 2);
    TemplateManager manager;
    int opened = 0, closed = 0;
    QObject::connect(&manager, &TemplateManager::openEditor, [&] { ++opened; });
    QObject::connect(&manager, &TemplateManager::closeEditor, [&] { ++closed; });

    manager.add(false);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(manager.currentOperation(), TemplateManager::Adding);
    EXPECT_EQ(manager.editor().extension, "txt");
    // Has to follow add(false), which resets the record to empty fields with the extension txt.
    manager.setEditor({"one", "htm", "new"});

    answer = 0;  // "Cancel": nothing stored, editor stays open
    EXPECT_FALSE(manager.editPanelOK());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, "Template exists");
    EXPECT_EQ(alerts[0].buttons, (QStringList{"Cancel", "Replace"}));
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(manager.currentOperation(), TemplateManager::Adding);
    EXPECT_EQ(stored().at(0).toMap().value("content").toString(), "1");

    answer = 1;  // "Replace": at the old one's position, with the current line separator
    EXPECT_TRUE(manager.editPanelOK());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(manager.currentOperation(), TemplateManager::Idle);
    // Saving adds the separator from the defaults to the replaced record; "two" is not touched and
    // so has no such key.
    QVariantMap replaced = tpl("one", "new", "htm");
    replaced.insert("lineSeparator", 2);
    EXPECT_EQ(stored(), (QVariantList{replaced, tpl("two", "2", "txt")}));

    // Without a clash the template is appended.
    manager.add(false);
    manager.setEditor({"three", "txt", "3"});
    EXPECT_TRUE(manager.editPanelOK());
    EXPECT_EQ(storedNames(), (QStringList{"one", "two", "three"}));
}

TEST_F(TemplateManagerTest, EditorValidation)
{
    const struct {
        TemplateManager::Editor editor;
        const char *message;
    } cases[] = {
        {{"", "txt", "c"}, "No template name"},
        {{"n", "", "c"}, "No template file extension"},
        {{"n", "txt", ""}, "No template content"},
    };
    for (const auto &c : cases) {
        // A refused OK leaves its manager in Adding, so each case gets a new one, and an empty
        // list so that anything stored would show.
        defaults.set("templates", QVariantList{});
        alerts.clear();
        TemplateManager manager;
        manager.add(false);
        manager.setEditor(c.editor);
        EXPECT_FALSE(manager.editPanelOK());
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].title, "Template validation");
        EXPECT_EQ(alerts[0].message, c.message);
        EXPECT_EQ(manager.currentOperation(), TemplateManager::Adding);
        EXPECT_TRUE(stored().isEmpty());
    }
}

TEST_F(TemplateManagerTest, OptionAddPrefillsFromTheSelectedTemplate)
{
    TemplateManager manager;
    manager.awakeFromNib();
    // Leftover values show that add(true) overwrites the whole record: the name becomes empty,
    // while extension and content come from row 1.
    manager.setEditor({"old name", "x", "y"});
    manager.setSelectedRow(1);  // csv
    manager.add(true);
    EXPECT_EQ(manager.editor().name, "");
    EXPECT_EQ(manager.editor().extension, "csv");
    EXPECT_EQ(manager.editor().content, "\"{old_page}\",\"{root}{new_page}\"" + kMarker);

    // Without the Option key the editor starts empty with "txt".
    manager.add(false);
    EXPECT_EQ(manager.editor().content, "");
    EXPECT_EQ(manager.editor().extension, "txt");
}

TEST_F(TemplateManagerTest, EditingReplacesTheSelectedTemplateAndCopiesItsSeparator)
{
    QVariantMap withSeparator = tpl("crlf", "c", "txt");
    withSeparator.insert("lineSeparator", 2);
    defaults.set("templates", QVariantList{tpl("a", "a", "txt"), withSeparator});
    TemplateManager manager;

    manager.editSelected();  // nothing selected
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(manager.currentOperation(), TemplateManager::Idle);

    // Read inside the openEditor handler, so a 2 proves that the template's separator reaches the
    // defaults before the signal goes out. An editor that reads the defaults on opening depends on
    // that order.
    int shownSeparator = -1;
    QObject::connect(&manager, &TemplateManager::openEditor,
                     [&] { shownSeparator = UserDefaults::standard().integerForKey("lineSeparator"); });
    manager.setSelectedRow(1);
    manager.editSelected();
    EXPECT_EQ(shownSeparator, 2);
    EXPECT_EQ(manager.currentOperation(), TemplateManager::Editing);
    EXPECT_EQ(manager.editor().name, "crlf");

    // A name already in use is not tested when editing.
    manager.setEditor({"a", "csv", "changed"});
    // Editing replaces by row: row 1 changes from crlf to a, which leaves two templates named a
    // and raises no alert.
    EXPECT_TRUE(manager.editPanelOK());
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(storedNames(), (QStringList{"a", "a"}));
    EXPECT_EQ(stored().at(1).toMap().value("content").toString(), "changed");
}

TEST_F(TemplateManagerTest, EditFromPopUpSelectsTheRowAndEdits)
{
    TemplateManager manager;
    manager.awakeFromNib();
    int shown = 0, selected = -1;
    QObject::connect(&manager, &TemplateManager::showTemplatesTab, [&] { ++shown; });
    QObject::connect(&manager, &TemplateManager::selectRow, [&](int row) { selected = row; });
    // An unknown name must have no effect at all: no tab is shown and no edit starts.
    manager.editSelectedInPopup("nothing by that name");
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(manager.currentOperation(), TemplateManager::Idle);
    // selectRow reaches just a recording lambda here, so the edit has to start without a view
    // reporting the row back.
    manager.editSelectedInPopup("csv");
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(manager.currentOperation(), TemplateManager::Editing);
    EXPECT_EQ(manager.editor().name, "csv");
}

TEST_F(TemplateManagerTest, DeleteRemovesEveryEqualRecord)
{
    const QVariantMap dup = tpl("dup", "d", "txt");
    // Rows 0 and 2 are equal in every field; row 1 shares their name but not their content.
    // Deleting row 2 removes both equal rows and keeps row 1, so whole records are compared, not
    // names or positions.
    defaults.set("templates", QVariantList{dup, tpl("dup", "other", "txt"), dup});
    TemplateManager manager;
    manager.deleteSelected();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(stored().size(), 3);
    manager.setSelectedRow(2);
    manager.deleteSelected();
    EXPECT_EQ(stored(), (QVariantList{tpl("dup", "other", "txt")}));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(TemplateManagerTest, LookUpsAndPopUpItems)
{
    TemplateManager manager;
    manager.awakeFromNib();
    EXPECT_EQ(manager.indexOfTemplateNamed("csv"), 1);
    // Names are matched with case, and -1 means not found.
    EXPECT_EQ(manager.indexOfTemplateNamed("CSV"), -1);
    EXPECT_FALSE(TemplateManager::templateWithName("none", stored()).has_value());

    // No selectedTemplate is set yet, which gives -1. Once it names csv, the index is that title's
    // place in the list, 1.
    TemplateManager::PopUpItems items = manager.populateTemplatePopUps();
    EXPECT_EQ(items.titles, (QStringList{"htaccess", "csv"}));
    EXPECT_EQ(items.selectedIndex, -1);
    defaults.set("selectedTemplate", "csv");
    EXPECT_EQ(manager.populateTemplatePopUps().selectedIndex, 1);
}

TEST_F(TemplateManagerTest, PlaceholderButtons)
{
    TemplateManager manager;
    QStringList inserted;
    QObject::connect(&manager, &TemplateManager::insertText, [&](const QString &t) { inserted << t; });
    // These calls need no open editor: each emits its text through insertText, so the list records
    // them in call order.
    manager.insertOld();
    manager.insertNew();
    manager.insertStatus();
    manager.insertRoot();
    manager.insertReturn();
    EXPECT_EQ(inserted, (QStringList{"{old_page}", "{new_page}", "{status}", "{root}", kMarker}));
}

} // namespace
