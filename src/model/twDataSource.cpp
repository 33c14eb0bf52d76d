/*
 * Keeps an ordered list of shared records and, beside it, an optional sorted list of the same
 * records. Adding fills the first list and hands out ids; sorting leaves that list alone and
 * replaces only the second. Position lookups come in three kinds: by order of adding, by sorted
 * order, and by sorted order counting visible items alone. The table and outline answers at the
 * end are defaults for subclasses to override, and a reload is queued to the table instead of
 * being run at once.
 */
#include "twDataSource.h"

#include "Log.h"
#include "OccurrenceTextPool.h"
#include "twOutlineModel.h"
#include "twTableModel.h"

#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <numeric>

twDataSource::twDataSource(QObject *parent) : QObject(parent) {}

// Both lists are emptied inside the body because the members would otherwise be destroyed after
// the batch had already ended. A record is released only when neither list holds it any more.
twDataSource::~twDataSource()
{
    // The records go together: their pooled texts are let go in one pass.
    OccurrenceTextPool::ReleaseBatch batch;
    collection = QList<Item>();
    sortArray.reset();
}

// The same item may be added twice and is then stored twice. Null is refused here, which is why
// the loops over the collection use its items without a null check.
void twDataSource::add(const Item &item)
{
    if (!item)
        return;
    collection.append(item);
    // Items added after a sort follow the sorted ones until the next sort.
    if (sortArray)
        sortArray->append(item);
    // An id of 0 means none was given, so the item gets the next one after the highest seen; any
    // other id is kept. For example, adding an item with id 5 and then one with id 0 gives the
    // second item id 6.
    const int id = item->getID();
    if (id != 0) {
        if (id > highestId)
            highestId = id;
    } else {
        ++highestId;
        item->setID(highestId);
    }
}

// With the highest id back at 0, the next item added without an id gets 1.
void twDataSource::clear(QObject *)
{
    OccurrenceTextPool::ReleaseBatch batch;
    highestId = 0;
    collection = QList<Item>();
    sortArray.reset();
}

// Removes every occurrence of this very record, not of equal ones. The highest id is not lowered,
// so the next item without an id does not take over the number of a deleted one.
void twDataSource::deleteItem(const Item &item)
{
    collection.removeAll(item);
}

int twDataSource::getCount() const
{
    return static_cast<int>(collection.size());
}

twDataSource::Item twDataSource::getFirstItem(QObject *) const
{
    return collection.isEmpty() ? Item() : collection.first();
}

// The search finds the first occurrence, so an item stored twice is always followed by the
// neighbour of its first copy. Null comes back for the last item and for one that is not in the
// collection.
twDataSource::Item twDataSource::getNextItem(const Item &item) const
{
    const qsizetype i = collection.indexOf(item);
    if (i < 0 || i + 1 >= collection.size())
        return Item();
    return collection.at(i + 1);
}

twDataSource::Item twDataSource::getnthItem(int n) const
{
    if (collection.isEmpty()) {
        hsLog(1, QStringLiteral("getnthItem: count is 0"));
        return Item();
    }
    if (n < 0 || n >= collection.size())
        return Item();
    return collection.at(n);
}

// Positions the sort order does not cover fall back to the collection. With a sort order of 3
// items over a collection of 5, positions 0 to 2 come from the sort order, 3 and 4 from the
// collection.
twDataSource::Item twDataSource::getnthSortedItem(int n) const
{
    if (n < 0 || collection.isEmpty())
        return Item();
    if (sortArray && n < sortArray->size())
        return sortArray->at(n);
    if (n < collection.size())
        return collection.at(n);
    return Item();
}

// Counts visible items from the start on each call, so fetching every row this way takes quadratic
// time; getVisibleItemsInSortedOrder does it in one pass. If the first and third of three items
// are visible, n = 1 gives the third.
twDataSource::Item twDataSource::getnthVisibleItem(int n) const
{
    // The walk starts by asking for item 0, which logs on an empty collection.
    if (!getnthItem(0) || n < 0)
        return Item();
    int seen = 0;
    for (int i = 0; i < collection.size(); ++i) {
        Item item = getnthSortedItem(i);
        if (item && item->getVisible()) {
            if (seen == n)
                return item;
            ++seen;
        }
    }
    return Item();
}

std::vector<twDataSource::Item> twDataSource::getVisibleItemsInSortedOrder() const
{
    std::vector<Item> visibleItems;
    visibleItems.reserve(static_cast<size_t>(collection.size()));
    for (int i = 0; i < collection.size(); ++i) {
        Item item = getnthSortedItem(i);
        if (item && item->getVisible())
            visibleItems.push_back(std::move(item));
    }
    return visibleItems;
}

// Only the first item comes through the virtual getnthItem; the rest are read from the collection.
// When several items share an id, the earliest one is returned.
twDataSource::Item twDataSource::getItemById(int id) const
{
    Item first = getnthItem(0);
    if (!first)
        return Item();
    if (first->getID() == id)
        return first;
    // Walk on by position, not by looking each item up again: an item stored twice must not send
    // the walk round in a circle, and the walk stays linear.
    qsizetype i = collection.indexOf(first);
    if (i < 0)
        return Item();
    for (++i; i < collection.size(); ++i) {
        if (collection.at(i)->getID() == id)
            return collection.at(i);
    }
    return Item();
}

// Both positions are looked up before anything is written, so an unknown item leaves the
// collection as it was. An existing sort order does not change.
void twDataSource::swop(const Item &a, const Item &with)
{
    const qsizetype ia = collection.indexOf(a);
    const qsizetype ib = collection.indexOf(with);
    if (ia < 0 || ib < 0)
        return;
    collection[ia] = with;
    collection[ib] = a;
}

// A missing item counts as 0. The result is 1 when the first number is larger, -1 when the second
// is, and 0 for equal numbers or any option other than 1.
int twDataSource::compare(const Item &a, const Item &with, const QString &column, int options) const
{
    const float va = a ? a->getFieldAsNumberByName(column) : 0.0f;
    const float vb = with ? with->getFieldAsNumberByName(column) : 0.0f;
    if (options != 1)
        return 0;
    // Undefined values pass this test but still end at 0, because both comparisons below are false
    // for them.
    if (std::isinf(va) || std::isinf(vb)) {
        hsLog(1, QStringLiteral("Number comparison - overflow"));
        return 0;
    }
    if (va > vb)
        return 1;
    if (vb > va)
        return -1;
    return 0;
}

// Numbers returned by the accessor are compared as text in a text sort, so "10" comes before "9".
QString twDataSource::sortTextForKey(const HlvnDataObject &item, const QString &key) const
{
    // The record's accessor for the key; a key no accessor answers sorts by its display text.
    const QVariant value = item.valueForKey(key);
    if (value.isValid())
        return value.toString();
    return item.getFieldByName(key);
}

void twDataSource::sortByColumn(const QString &key, bool ascending, int withOptions)
{
    if (withOptions == 0)
        sortByText(key, ascending);
    else if (withOptions == 1)
        sortByNumber(key, ascending);
}

// Sorts positions rather than items and builds the new order from them. Equal texts keep their
// order of adding in both directions: "b", "a", "B" gives positions 1, 0, 2 ascending and 0, 2, 1
// descending.
void twDataSource::sortByText(const QString &key, bool ascending)
{
    // Each value is fetched and case-folded once; the sort then compares the folded texts.
    const qsizetype n = collection.size();
    std::vector<QString> folded(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        folded[static_cast<size_t>(i)] = sortTextForKey(*collection.at(i), key).toCaseFolded();
    std::vector<qsizetype> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    if (ascending) {
        std::stable_sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) {
            return QStringView(folded[static_cast<size_t>(x)]).compare(folded[static_cast<size_t>(y)]) < 0;
        });
    } else {
        std::stable_sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) {
            return QStringView(folded[static_cast<size_t>(x)]).compare(folded[static_cast<size_t>(y)]) > 0;
        });
    }
    QList<Item> sorted;
    sorted.reserve(n);
    for (qsizetype i : order)
        sorted.append(collection.at(i));
    sortArray = std::move(sorted);
}

void twDataSource::sortByNumber(const QString &key, bool ascending)
{
    const qsizetype n = collection.size();
    std::vector<float> values(static_cast<size_t>(n));
    bool allFinite = true;
    for (qsizetype i = 0; i < n; ++i) {
        const float v = collection.at(i)->getFieldAsNumberByName(key);
        values[static_cast<size_t>(i)] = v;
        if (!std::isfinite(v))
            allFinite = false;
    }

    QList<Item> sorted;
    sorted.reserve(n);
    if (allFinite) {
        // The placement rule puts an item before the first placed item that it does not go after,
        // so equal values end up in reverse order of adding, in both directions. With finite values
        // that is a stable sort of the reversed collection.
        std::vector<qsizetype> order(static_cast<size_t>(n));
        // Starts from the last position, so that the stable sort leaves later items first among
        // equals. Values 2, 1, 2 start as positions 2, 1, 0 and end as 1, 2, 0 ascending or 2, 0,
        // 1 descending.
        for (qsizetype i = 0; i < n; ++i)
            order[static_cast<size_t>(i)] = n - 1 - i;
        if (ascending) {
            std::stable_sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) {
                return values[static_cast<size_t>(x)] < values[static_cast<size_t>(y)];
            });
        } else {
            std::stable_sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) {
                return values[static_cast<size_t>(x)] > values[static_cast<size_t>(y)];
            });
        }
        for (qsizetype i : order)
            sorted.append(collection.at(i));
        sortArray = std::move(sorted);
        return;
    }

    // Infinite or undefined values compare equal to everything, which is no ordering a library sort
    // accepts; place the items one by one exactly as the placement rule says.
    auto goesAfter = [&](const Item &x, const Item &y) {
        // The arguments are swapped: ascending, x goes after y when y is the smaller. A result of
        // 0 means "not after", so x lands in front of y.
        const int c = compare(y, x, key, 1);
        return ascending ? c == -1 : c == 1;
    };
    if (n > 0)
        sorted.append(collection.first());
    for (qsizetype i = 1; i < n; ++i) {
        const Item &x = collection.at(i);
        const qsizetype placed = sorted.size();
        qsizetype p = 0;
        // Skips part of the walk once more than 6 items are placed. With 8 placed the probes are
        // at 4 and 6, and the walk starts at 6, 4 or 0. As these values have no consistent order,
        // moving the probes can change the result.
        if (placed > 6) {
            const qsizetype h = placed / 2;
            if (goesAfter(x, sorted.at(h))) {
                const qsizetype q = (placed / 4) * 3;
                p = goesAfter(x, sorted.at(q)) ? q : h;
            }
        }
        bool inserted = false;
        for (; p < placed; ++p) {
            if (!goesAfter(x, sorted.at(p))) {
                sorted.insert(p, x);
                inserted = true;
                break;
            }
        }
        if (!inserted)
            sorted.append(x);
    }
    sortArray = std::move(sorted);
}

twTableModel *twDataSource::getTableView(QObject *) const
{
    return tableView.data();
}

void twDataSource::setTableView(twTableModel *table)
{
    tableView = table;
}

// The queued call returns before the reload has run, even on the table's own thread. The pointer
// is tested again inside, since the table may be gone by then.
void twDataSource::reloadData()
{
    QPointer<twTableModel> table = tableView;
    if (!table)
        return;
    QMetaObject::invokeMethod(
        table.data(),
        [table]() {
            if (table)
                table->reload();
        },
        Qt::QueuedConnection);
}

// Counts hidden items too; a subclass that shows only visible rows has to answer with its own
// number.
int twDataSource::numberOfRowsInTableView(const QAbstractItemModel *) const
{
    return static_cast<int>(collection.size());
}

// The row is passed to the virtual getnthItem, which in this class means order of adding, not
// sorted order.
QString twDataSource::tableViewObjectValueForTableColumn(const QAbstractItemModel *, const QString &column,
                                                         int row) const
{
    Item item = getnthItem(row);
    return item ? item->getFieldByName(column) : QString(QLatin1String(""));
}

std::optional<QColor> twDataSource::tableViewLabelColorForRow(const QAbstractItemModel *, int) const
{
    return std::nullopt;
}

bool twDataSource::outlineViewIsItemExpandable(const QAbstractItemModel *, const QVariant &) const
{
    return false;
}

int twDataSource::outlineViewNumberOfChildrenOfItem(const QAbstractItemModel *, const QVariant &) const
{
    return 0;
}

QVariant twDataSource::outlineViewChildOfItem(const QAbstractItemModel *, int, const QVariant &) const
{
    return QVariant();
}

QString twDataSource::outlineViewObjectValueForTableColumn(const QAbstractItemModel *, const QString &,
                                                           const QVariant &) const
{
    return QString(QLatin1String(""));
}

void twDataSource::deleteKey(QObject *) {}
void twDataSource::getSelectedItem(QObject *) {}
void twDataSource::getWindowTitle(QObject *) {}
void twDataSource::remove(QObject *) {}
void twDataSource::sort(QObject *) {}
