#include "SeoLogicFixture.h"

#include "SEOFilter.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

TEST(SEOStateWindow, TheStoreReadsItsControlsFromTheStateAndShowsItsCountsThere)
{
    SeoLogicFixture f;
    SeoPage p;
    p.spelling = 2;
    f.add(p);
    p.spelling = 0;
    p.grammar = 1;
    f.add(p);
    SEOWindowState &state = f.window.state;

    state.robotsCheckbox = true;
    EXPECT_TRUE(f.store.shouldCheckRobotsTag());
    state.robotsCheckbox = false;
    EXPECT_FALSE(f.store.shouldCheckRobotsTag());

    struct Case {
        int spellingTag;
        int pages;
    };
    for (const Case &c : QList<Case>{{0, 2}, {12, 1}, {13, 1}}) {
        SCOPED_TRACE(c.spellingTag);
        state.spellingTag = c.spellingTag;
        SEOFilter(f.store, state).spellingfilter();
        EXPECT_EQ(f.store.getSpellingCollection().size(), c.pages);
    }

    f.store.updateStatusFields();
    EXPECT_EQ(state.pagesIncludedInSEO, QStringLiteral("2"));
    EXPECT_EQ(state.pagesWithSpellingErrors, QStringLiteral("Not checked"));
    state.checkSpelling = true;
    state.checkGrammar = true;
    f.store.updateStatusFields();
    EXPECT_EQ(state.pagesWithSpellingErrors, QStringLiteral("1"));
    EXPECT_EQ(state.pagesWithGrammarErrors, QStringLiteral("1"));

    state.seoTable.sortDescriptors = {{QStringLiteral("linkurl"), true}};
    state.issueTag = 5;
    f.store.go();
    EXPECT_TRUE(state.seoTable.sortDescriptors.isEmpty()) << "a new crawl starts unsorted";
    f.store.clear();
    EXPECT_EQ(state.issueTag, 0) << "emptying the store selects every page again";
    QCoreApplication::processEvents();
}

}  // namespace
