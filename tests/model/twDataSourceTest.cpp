/*
 * Checks the collection behind the tables: how ids are given out, how items are found, and how
 * sorting and visibility decide the order in which they are served. Sorting builds a separate
 * order and leaves the stored one alone, so the tests read results through getnthSortedItem and
 * translate them back to stored positions. Numeric and text sorts treat equal values differently,
 * and both behaviours are fixed here. The numeric sort is also compared with a plain reference on
 * repeatable random data. The last test drives the same source through a table model, with header
 * sorts and a posted reload.
 */
#include "TableTestRecord.h"
#include "twDataSource.h"
#include "twTableModel.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

using Item = twDataSource::Item;

// An id of 0 asks the source to assign one when the item is added; other values are set beforehand
// to test how they are kept.
Item rec(int id = 0)
{
    auto r = std::make_shared<TableTestRecord>();
    r->setID(id);
    return r;
}

// The order of the sorted items, as indexes into the collection.
std::vector<int> sortedPositions(const twDataSource &source)
{
    std::vector<int> out;
    for (int i = 0; i < source.getCount(); ++i)
        out.push_back(static_cast<int>(source.getCollection().indexOf(source.getnthSortedItem(i))));
    return out;
}

// The placement rule written out literally: an insertion sort with a start position at a half or
// three quarters once more than six items are placed.
std::vector<int> referenceNumericOrder(const std::vector<float> &values, bool ascending)
{
    // An infinity compares equal to everything, so this is not a consistent ordering and a library
    // sort could not stand in for the reference.
    auto cmp = [](float a, float b) {
        if (std::isinf(a) || std::isinf(b))
            return 0;
        if (a > b)
            return 1;
        if (b > a)
            return -1;
        return 0;
    };
    // Strict on purpose: equal values do not go after each other, so a later item is placed in
    // front of an earlier equal one in both directions.
    auto goesAfter = [&](int x, int y) {
        const int c = cmp(values[y], values[x]);
        return ascending ? c == -1 : c == 1;
    };
    std::vector<int> sorted;
    if (!values.empty())
        sorted.push_back(0);
    for (int x = 1; x < static_cast<int>(values.size()); ++x) {
        const int n = static_cast<int>(sorted.size());
        int p = 0;
        // With 8 items placed the probes are at 4 and 6; with 7 both fall on 3 because of integer
        // division. For finite values this only saves steps. With infinities it changes the
        // result, since starting further on can skip an infinity that would have stopped the scan.
        if (n > 6) {
            const int h = n / 2;
            if (goesAfter(x, sorted[h])) {
                const int q = (n / 4) * 3;
                p = goesAfter(x, sorted[q]) ? q : h;
            }
        }
        bool inserted = false;
        // Stops at the first item that x does not go after, even if smaller ones follow behind an
        // infinity.
        for (; p < n; ++p) {
            if (!goesAfter(x, sorted[p])) {
                sorted.insert(sorted.begin() + p, x);
                inserted = true;
                break;
            }
        }
        // x goes after everything from the start position on, so it belongs at the end.
        if (!inserted)
            sorted.push_back(x);
    }
    return sorted;
}

}  // namespace

TEST(twDataSource, IdsAreGivenOutFromOneAndRestartAfterClear)
{
    twDataSource source;
    Item a = rec(), b = rec(), c = rec();
    source.add(a);
    source.add(b);
    source.add(c);
    EXPECT_EQ(a->getID(), 1);
    EXPECT_EQ(b->getID(), 2);
    EXPECT_EQ(c->getID(), 3);

    // An id brought along moves the highest id up to 10, so the next assigned one is 11.
    Item ten = rec(10);
    source.add(ten);
    EXPECT_EQ(ten->getID(), 10);
    EXPECT_EQ(source.getHighestId(), 10);
    Item next = rec();
    source.add(next);
    EXPECT_EQ(next->getID(), 11);
    // Ids below the highest, including negative ones, leave it untouched at 11.
    Item two = rec(2);
    source.add(two);
    EXPECT_EQ(two->getID(), 2);
    Item negative = rec(-5);
    source.add(negative);
    EXPECT_EQ(source.getHighestId(), 11);

    source.clear();
    EXPECT_EQ(source.getCount(), 0);
    EXPECT_FALSE(source.hasSortArray());
    Item fresh = rec();
    source.add(fresh);
    EXPECT_EQ(fresh->getID(), 1);
}

TEST(twDataSource, PositionalAccessAnswersNothingOutsideTheCollection)
{
    twDataSource source;
    EXPECT_EQ(source.getnthItem(0), nullptr);
    EXPECT_EQ(source.getnthVisibleItem(0), nullptr);
    EXPECT_EQ(source.getItemById(1), nullptr);
    EXPECT_EQ(source.getFirstItem(), nullptr);

    Item a = rec(), b = rec(), c = rec();
    for (const Item &i : {a, b, c})
        source.add(i);
    EXPECT_EQ(source.getnthItem(-1), nullptr);
    EXPECT_EQ(source.getnthItem(3), nullptr);
    EXPECT_EQ(source.getnthItem(2), c);
    EXPECT_EQ(source.getnthSortedItem(1), b);  // no sort yet: stored order
    EXPECT_EQ(source.getnthSortedItem(3), nullptr);
    EXPECT_EQ(source.getFirstItem(), a);
    EXPECT_EQ(source.getNextItem(a), b);
    EXPECT_EQ(source.getNextItem(c), nullptr);
    // An item that was never added has no successor, just like the last one.
    EXPECT_EQ(source.getNextItem(rec()), nullptr);
    EXPECT_EQ(source.getItemById(3), c);
    EXPECT_EQ(source.getItemById(99), nullptr);
}

// The stored order is a, b, a. A walk that looked up each item to find its successor would go from
// the second a back to b and never end, so a mistake here would show as a hang and not as a failed
// check.
TEST(twDataSource, IdLookupEndsWhenAnItemIsStoredTwice)
{
    twDataSource source;
    Item a = rec(), b = rec();
    source.add(a);
    source.add(b);
    source.add(a);
    EXPECT_EQ(source.getItemById(42), nullptr);
    EXPECT_EQ(source.getItemById(2), b);
}

TEST(twDataSource, DeleteSwapAndLateAdditions)
{
    twDataSource source;
    std::vector<Item> items;
    for (float v : {5.f, 4.f, 3.f, 2.f, 1.f}) {
        items.push_back(TableTestRecord::number("n", v));
        source.add(items.back());
    }
    // Ascending order reverses the stored items, so items[4] with value 1 comes first.
    source.sortByColumn("n", true, 1);
    Item late1 = TableTestRecord::number("n", 0.f), late2 = TableTestRecord::number("n", 9.f);
    // Items added after a sort go to the end of the sorted order: 0 stays behind 5 until the next
    // sort.
    source.add(late1);
    source.add(late2);
    EXPECT_EQ(source.getnthSortedItem(0), items[4]);
    EXPECT_EQ(source.getnthSortedItem(5), late1);
    EXPECT_EQ(source.getnthSortedItem(6), late2);

    source.swop(items[0], items[1]);
    EXPECT_EQ(source.getnthItem(0), items[1]);
    EXPECT_EQ(source.getnthItem(1), items[0]);
    source.swop(items[0], rec());  // not in the collection: nothing changes
    EXPECT_EQ(source.getnthItem(1), items[0]);

    // The collection now has 5 + 2 + 1 = 8 entries, with items[2] among them twice. One delete
    // removes both, which leaves 6.
    source.add(items[2]);
    source.deleteItem(items[2]);
    EXPECT_EQ(source.getCount(), 6);
    EXPECT_EQ(source.getCollection().indexOf(items[2]), -1);
}

TEST(twDataSource, NumericSortOrdersAndReversesTies)
{
    struct Case {
        std::vector<float> values;
        bool ascending;
        std::vector<int> expected;
    };
    // Descending is not the mirror of ascending, since equal values put the later one first both
    // ways. For 2, 1, 2, 1, 2 ascending, the order grows from {1, 0} to {1, 2, 0}, {3, 1, 2, 0}
    // and then {3, 1, 4, 2, 0}. Negative and positive zero count as equal too.
    const std::vector<Case> cases = {
        {{3, 1, 2}, true, {1, 2, 0}},
        {{3, 1, 2}, false, {0, 2, 1}},
        {{7, 7}, true, {1, 0}},   // equal values: the later one first
        {{7, 7}, false, {1, 0}},
        {{2, 1, 2, 1, 2}, true, {3, 1, 4, 2, 0}},
        {{-0.0f, 0.0f, -1}, true, {2, 1, 0}},
        {{}, true, {}},
    };
    for (const Case &c : cases) {
        twDataSource source;
        for (float v : c.values)
            source.add(TableTestRecord::number("responsetime", v));
        // The last argument selects the comparison: 1 compares numbers, 0 compares text.
        source.sortByColumn("responsetime", c.ascending, 1);
        EXPECT_EQ(sortedPositions(source), c.expected) << "ascending " << c.ascending;
    }
}

TEST(twDataSource, NumericSortMatchesThePlacementRuleOnRandomData)
{
    // The fixed seed gives the same data on each run, so a failing round can be repeated.
    QRandomGenerator random(1234);
    const float inf = std::numeric_limits<float>::infinity();
    for (int round = 0; round < 40; ++round) {
        const int n = static_cast<int>(random.bounded(1, 300));
        const bool ascending = round % 2 == 0;
        // Rounds 0 and 1 of every four are finite and 2 and 3 may hold infinities, so both kinds
        // are sorted in both directions.
        const bool withInfinity = round % 4 >= 2;
        std::vector<float> values;
        twDataSource source;
        for (int i = 0; i < n; ++i) {
            float v = static_cast<float>(random.bounded(0, 12));  // many ties
            if (withInfinity && random.bounded(0, 25) == 0)
                v = random.bounded(0, 2) ? inf : -inf;
            // Kept in step with the source, so an index means the same item in both orders.
            values.push_back(v);
            source.add(TableTestRecord::number("wordcount", v));
        }
        source.sortByColumn("wordcount", ascending, 1);
        EXPECT_EQ(sortedPositions(source), referenceNumericOrder(values, ascending)) << "round " << round;
    }
}

TEST(twDataSource, TextSortIgnoresCaseAndKeepsTiesInOrder)
{
    struct Case {
        std::vector<QString> values;
        bool ascending;
        std::vector<int> expected;
    };
    // Equal texts keep their stored order in both directions, unlike numbers: "x", "X" and the
    // last "x" stay 0, 1, 3 whether "a" comes before or after them.
    const std::vector<Case> cases = {
        {{"b", "A", "c"}, true, {1, 0, 2}},
        {{"b", "A", "c"}, false, {2, 0, 1}},
        {{"x", "X", "a", "x"}, true, {2, 0, 1, 3}},
        {{"x", "X", "a", "x"}, false, {0, 1, 3, 2}},
        {{"", "b", ""}, true, {0, 2, 1}},
    };
    for (const Case &c : cases) {
        twDataSource source;
        for (const QString &v : c.values)
            source.add(TableTestRecord::text("linkurl", v));
        source.sortByColumn("linkurl", c.ascending, 0);
        EXPECT_EQ(sortedPositions(source), c.expected);
    }
}

TEST(twDataSource, UnknownSortOptionsKeepThePreviousOrder)
{
    twDataSource source;
    for (float v : {3.f, 1.f, 2.f})
        source.add(TableTestRecord::number("filesize", v));
    source.sortByColumn("filesize", true, 1);
    const std::vector<int> before = sortedPositions(source);
    // Option 2 is neither text nor number, so the sort leaves the earlier ascending order in place
    // despite the new direction.
    source.sortByColumn("filesize", false, 2);
    EXPECT_EQ(sortedPositions(source), before);
    // For the values 3 and 1, option 0 reports a tie, while option 1 gives 1 because the first is
    // greater.
    EXPECT_EQ(source.compare(source.getnthItem(0), source.getnthItem(1), "filesize", 0), 0);
    EXPECT_EQ(source.compare(source.getnthItem(0), source.getnthItem(1), "filesize", 1), 1);
}

TEST(twDataSource, NthVisibleItemFollowsSortedOrder)
{
    twDataSource source;
    std::vector<Item> items;
    for (float v : {10.f, 20.f, 30.f, 40.f}) {
        items.push_back(TableTestRecord::number("linkcount", v));
        items.back()->setVisible(false);
        source.add(items.back());
    }
    EXPECT_EQ(source.getnthVisibleItem(0), nullptr);
    items[1]->setVisible(true);
    items[3]->setVisible(true);
    // The position counts visible items only, so 0 is the second stored record.
    EXPECT_EQ(source.getnthVisibleItem(0), items[1]);
    EXPECT_EQ(source.getnthVisibleItem(1), items[3]);
    EXPECT_EQ(source.getnthVisibleItem(2), nullptr);
    // Descending puts 40 before 20, so the two visible items change places without any change to
    // their flags.
    source.sortByColumn("linkcount", false, 1);
    EXPECT_EQ(source.getnthVisibleItem(0), items[3]);
    EXPECT_EQ(source.getnthVisibleItem(1), items[1]);
    EXPECT_EQ(source.getVisibleItemsInSortedOrder(), (std::vector<Item>{items[3], items[1]}));
}

TEST(twDataSource, TableModelServesRecordsAndSortsOnHeaderClick)
{
    twDataSource source;
    twTableModel model(&source);
    model.addColumn("linkurl", "URL");
    model.addColumn("responsetime", "Time");
    source.setTableView(&model);
    // Each record holds the text shown in the cell and, separately, the number used for sorting.
    // As text "10" would come before "2", so the header sorts below tell the two comparisons
    // apart.
    auto a = std::make_shared<TableTestRecord>(QHash<QString, QString>{{"linkurl", "http://b/"}, {"responsetime", "2"}},
                                               QHash<QString, float>{{"responsetime", 2.f}});
    auto b = std::make_shared<TableTestRecord>(QHash<QString, QString>{{"linkurl", "http://a/"}, {"responsetime", "10"}},
                                               QHash<QString, float>{{"responsetime", 10.f}});
    source.add(a);
    source.add(b);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Time");
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "http://b/");
    // The plain source supplies no row colours, so the background role gives an invalid value.
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::BackgroundRole).isValid());

    // A numeric key sorts as numbers (2 before 10), a text key as text.
    model.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(source.getnthSortedItem(0), a);
    model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(source.getnthSortedItem(0), b);
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(source.getnthSortedItem(0), b);

    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets]() { ++resets; });
    source.reloadData();
    EXPECT_EQ(resets, 0);  // posted, not done at once
    // The reset is delivered only when the event loop runs, so the count must be read after this
    // call.
    QCoreApplication::processEvents();
    EXPECT_EQ(resets, 1);
}
