/*
 * Exercises the outline of misspelt words and the calls that change it. The tests put words into
 * the fixture's store, mostly reload the outline from it and compare the displayed rows as plain
 * text; page rows show only after expanding. Learning and removing selected words take row
 * numbers, so they mean whatever the outline displays at that moment, and they drop words from the
 * store's index. Learning also hands the affected pages to an updater callback and writes the word
 * to a personal list on disk.
 */
#include "SeoLogicFixture.h"

#include "StderrCapture.h"
#include "WorkFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QList<twColumn> outlineColumns{twColumn{QStringLiteral("duffword"), QStringLiteral("Word")},
                                     twColumn{QStringLiteral("url"), QStringLiteral("Page")}};

// The displayed rows of the outline, a word as itself and a page as "  " and its URL.
QStringList displayed(MisspeltWordOutline &words)
{
    // pageOf is tried first and a null result makes the row a word; an item that is neither still
    // adds an empty string, so the list is as long as the outline.
    QStringList rows;
    twOutlineModel &outline = words.outline();
    for (int r = 0; r < outline.numberOfDisplayedRows(); ++r) {
        const QVariant item = outline.itemAtRow(r);
        const VaraZadorirUrl::Ptr page = MisspeltWordOutline::pageOf(item);
        rows.append(page ? QStringLiteral("  ") + page->getActualurl() : MisspeltWordOutline::wordOf(item).value_or(QString()));
    }
    return rows;
}

// Holds two pages that differ in address, and sets the same columns on both the window state and
// the outline, which are separate settings.
struct WordStore : SeoLogicFixture {
    VaraZadorirUrl::Ptr p1;
    VaraZadorirUrl::Ptr p2;
    WordStore()
    {
        SeoPage p;
        p.url = QStringLiteral("https://example.test/one");
        p1 = add(p);
        p.url = QStringLiteral("https://example.test/two");
        p2 = add(p);
        window.state.misspelledWordOutline.columns = outlineColumns;
        words.outline().setColumns(outlineColumns);
    }
};

TEST(MisspeltWords, OutlineListsWordsInOrderWithTheirPages)
{
    // Zebar goes in first to show that the order is alphabetical, not that of arrival. Teh and teh
    // fold into one word with page one listed twice, so its count of 2 pages counts occurrences
    // rather than distinct pages.
    WordStore f;
    EXPECT_FALSE(f.reports.getmisspelledWordReportAllExanded().has_value()) << "no words, no file";
    f.store.addWords({QStringLiteral("Zebar")}, f.p2);
    f.store.addWords({QStringLiteral("Teh"), QStringLiteral("teh"), QStringLiteral("Apel")}, f.p1);
    f.store.addWords({QStringLiteral("apel")}, f.p2);
    f.words.reloadOutline();

    EXPECT_EQ(displayed(f.words), (QStringList{"apel", "teh", "zebar"}));
    const twOutlineModel *outline = &f.words.outline();
    struct Cell {
        QVariant item;
        const char *column;
        QString text;
    };
    const QList<Cell> cells{
        {MisspeltWordOutline::wordItem("teh"), "url", QStringLiteral("occurs on 2 pages")},
        {MisspeltWordOutline::wordItem("zebar"), "url", QStringLiteral("occurs on 1 page")},
        {MisspeltWordOutline::wordItem("zebar"), "duffword", QStringLiteral("zebar")},
        {MisspeltWordOutline::wordItem("zebar"), "other", QString()},
        {MisspeltWordOutline::pageItem(f.p1), "url", f.p1->getActualurl()},
        {MisspeltWordOutline::pageItem(f.p1), "duffword", QString()},
    };
    for (const Cell &c : cells) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(f.words.outlineViewObjectValueForTableColumn(outline, QLatin1String(c.column), c.item), c.text);
    }
    // Three words fill indexes 0 to 2, so 3 is the first one out of range and must give an invalid
    // item.
    EXPECT_FALSE(f.words.outlineViewChildOfItem(outline, 3, QVariant()).isValid());
    EXPECT_EQ(f.words.outlineViewNumberOfChildrenOfItem(nullptr, QVariant()), 0) << "another outline has no rows";

    f.words.expandAllButton();
    EXPECT_EQ(displayed(f.words), (QStringList{"apel", "  https://example.test/one", "  https://example.test/two", "teh",
                                               "  https://example.test/one", "  https://example.test/one", "zebar",
                                               "  https://example.test/two"}));
    f.words.collapseAllButton();
    EXPECT_EQ(displayed(f.words).size(), 3);

    // The report is asked for while only the 3 word rows show, yet it lists the pages too, each
    // behind a cell holding a tab. Afterwards the outline is left expanded, at 3 words plus 5
    // pages.
    EXPECT_EQ(f.reports.getmisspelledWordReportAllExanded(),
              QStringLiteral("\"Word\",\"Page\"\n\"apel\",\"occurs on 2 pages\"\n\"\t\",\"https://example.test/one\"\n"
                             "\"\t\",\"https://example.test/two\"\n\"teh\",\"occurs on 2 pages\"\n"
                             "\"\t\",\"https://example.test/one\"\n\"\t\",\"https://example.test/one\"\n"
                             "\"zebar\",\"occurs on 1 page\"\n\"\t\",\"https://example.test/two\"\n"));
    EXPECT_EQ(displayed(f.words).size(), 8) << "the outline stays open";
}

TEST(MisspeltWords, RestoringKeepsEmptyWordsAndIgnoresAnEmptyIndex)
{
    WordStore f;
    f.store.addWords({QStringLiteral("teh")}, f.p1);
    // An empty index is ignored and teh stays; the non-empty one after it replaces the whole
    // index, so teh goes.
    f.store.setMisspelledWordDictionary({});
    EXPECT_EQ(f.store.getMisspelledWordDictionary().size(), 1);
    f.store.setMisspelledWordDictionary({{QStringLiteral("gone"), {}}});
    f.words.reloadOutline();
    EXPECT_EQ(displayed(f.words), QStringList{"gone"});
    // A word without pages is kept with a count of 0, and expanding it adds no row.
    EXPECT_EQ(f.words.outlineViewObjectValueForTableColumn(&f.words.outline(), QStringLiteral("url"),
                                                           MisspeltWordOutline::wordItem("gone")),
              QStringLiteral("occurs on 0 pages"));
    f.words.expandAllButton();
    EXPECT_EQ(displayed(f.words), QStringList{"gone"});
}

TEST(MisspeltWords, LearningTeachesSelectedWordsToThePersonalListAndRemovingDoesNot)
{
    QTemporaryDir work;
    WorkFolder::setRootForTesting(work.path());
    const QString personal = WorkFolder::root() + QStringLiteral("/spelling-en_US.txt");
    {
        // The checker lives only inside this block, so the file is read afterwards as a finished
        // session leaves it.
        WordStore f;
        SpellChecker checker(QStringLiteral("en_US"), QStringLiteral("/usr/share/hunspell"), personal);
        ASSERT_TRUE(checker.isAvailable());
        // The word has to be unknown at the start, or finding it correct later would prove
        // nothing.
        ASSERT_FALSE(checker.isWordCorrect(QStringLiteral("xylofrob")));
        MisspeltWordOutline words(f.store, &checker);
        words.outline().setColumns(outlineColumns);
        QList<SEOManager::RecordList> handedOn;
        words.setSpellingUpdator([&](const SEOManager::RecordList &pages) { handedOn.append(pages); });
        f.store.addWords({QStringLiteral("xylofrob"), QStringLiteral("blorptastic")}, f.p1);
        f.store.addWords({QStringLiteral("Xylofrob")}, f.p2);
        words.reloadOutline();
        words.expandAllButton();
        ASSERT_EQ(displayed(words), (QStringList{"blorptastic", "  https://example.test/one", "xylofrob",
                                                 "  https://example.test/one", "  https://example.test/two"}));

        // Row 2 is xylofrob and rows 3 and 4 are its pages, given out of order. The word is
        // learnt, and both pages reach the updater in a single call.
        words.learnAllSelected({4, 2, 3});  // the word and two of its pages
        EXPECT_EQ(displayed(words), QStringList{"blorptastic"});
        ASSERT_EQ(handedOn.size(), 1);
        EXPECT_EQ(handedOn.first(), (SEOManager::RecordList{f.p1, f.p2}));
        EXPECT_TRUE(checker.isWordCorrect(QStringLiteral("xylofrob")));

        // An empty selection changes nothing. Expanding again gives blorptastic at row 0 and its
        // page at row 1, and selecting only the page removes no word.
        words.learnAllSelected({});
        words.expandAllButton();
        words.RemoveWithoutLearning({1});  // a page row only
        EXPECT_EQ(displayed(words).size(), 2);
        words.RemoveWithoutLearning({0});
        EXPECT_TRUE(f.store.getMisspelledWordDictionary().isEmpty());
        EXPECT_FALSE(checker.hasLearnedWord(QStringLiteral("blorptastic")));
    }
    QFile list(personal);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QString kept = QString::fromUtf8(list.readAll());
    EXPECT_TRUE(kept.contains(QStringLiteral("xylofrob")));
    EXPECT_FALSE(kept.contains(QStringLiteral("blorptastic")));
    SpellChecker later(QStringLiteral("en_US"), QStringLiteral("/usr/share/hunspell"), personal);
    EXPECT_TRUE(later.isWordCorrect(QStringLiteral("xylofrob"))) << "a later session knows the learnt word";
    // Replaces the temporary root, since that folder is deleted when work goes out of scope and
    // later tests in the same process would otherwise still point there.
    WorkFolder::setRootForTesting(QString());
}

TEST(MisspeltWords, TheDialoguesWordLeavesInAnyCaseAndNoneChangesNothing)
{
    WordStore f;
    f.defaults.set(QStringLiteral("verbosity"), 1);
    SEOManager::RecordList handedOn;
    f.words.setSpellingUpdator([&](const SEOManager::RecordList &pages) { handedOn = pages; });
    f.store.addWords({QStringLiteral("teh")}, f.p1);
    f.store.addWords({QStringLiteral("teh")}, f.p2);
    StderrCapture log;
    // No word logs a message and leaves the index alone; TEH then matches the stored teh, and the
    // sort array has to empty along with the dictionary.
    f.words.spellingDiallogDidLearnWord(std::nullopt);
    EXPECT_TRUE(log.text().contains(QStringLiteral("currentword is nil")));
    EXPECT_EQ(f.store.getMisspelledWordDictionary().size(), 1);
    f.words.spellingDiallogDidLearnWord(QStringLiteral("TEH"));
    EXPECT_TRUE(f.store.getMisspelledWordDictionary().isEmpty());
    EXPECT_EQ(handedOn, (SEOManager::RecordList{f.p1, f.p2}));
    EXPECT_TRUE(f.store.getMisspelledWordSortArray().isEmpty());
}

TEST(MisspeltWords, FirstSelectedRowGivesAPageOnlyForPageRows)
{
    WordStore f;
    f.store.addWords({QStringLiteral("teh")}, f.p2);
    f.words.reloadOutline();
    f.words.expandAllButton();
    // Row 0 is the word and row 1 its page; only the first entry counts, so the page in second
    // place is not used.
    EXPECT_FALSE(f.words.pageOfFirstSelectedRow({0, 1})) << "a word row comes first";
    EXPECT_EQ(f.words.pageOfFirstSelectedRow({1}), f.p2);
    EXPECT_FALSE(f.words.pageOfFirstSelectedRow({}));
}

TEST(SpellingReview, FinishedPagesLeaveTheListOnlyWhenAsked)
{
    struct Case {
        const char *name;
        QVariant remove;
        int row;
        int left;
    };
    // An invalid remove value leaves the default unset. The store starts with two pages, so the
    // valid rows are 0 and 1; -1 and 5 must remove nothing even when removal is asked for.
    const QList<Case> cases{{"default off", QVariant(), 0, 2},
                            {"asked", true, 0, 1},
                            {"asked, no selection", true, -1, 2},
                            {"asked, row past the end", true, 5, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WordStore f;
        if (c.remove.isValid())
            f.defaults.set(QStringLiteral("removeWhenSpellingReviewed"), c.remove);
        f.words.spellingDiallogDidFinishReviewing(c.row);
        EXPECT_EQ(f.store.getSpellingCollection().size(), c.left);
    }
}

}  // namespace
