#pragma once

#include "HlvnDataObject.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

class QAbstractItemModel;
class twTableModel;
class twOutlineModel;

// Base of every object that feeds tables and outlines from one ordered collection of records.
// Items are shared records compared by identity; the item models read them in place, never copies.
// Operations that use other operations of the base call them virtually, so a subclass's version
// takes effect inside the base (the exports, the visible-row walk, the id lookup).
class twDataSource : public QObject {
    Q_OBJECT
public:
    using Item = std::shared_ptr<HlvnDataObject>;

    explicit twDataSource(QObject *parent = nullptr);
    ~twDataSource() override;

    // Collection.
    virtual void add(const Item &item);
    virtual void clear(QObject *sender = nullptr);
    void deleteItem(const Item &item);
    virtual int getCount() const;
    Item getFirstItem(QObject *ignored = nullptr) const;
    Item getNextItem(const Item &item) const;
    virtual Item getnthItem(int n) const;
    Item getnthSortedItem(int n) const;
    virtual Item getnthVisibleItem(int n) const;
    Item getItemById(int id) const;
    void swop(const Item &a, const Item &with);
    int getHighestId() const { return highestId; }
    const QList<Item> &getCollection() const { return collection; }
    bool hasSortArray() const { return sortArray.has_value(); }
    // The current sort order; a data source serving several tables swaps in each table's own order.
    const std::optional<QList<Item>> &getSortArray() const { return sortArray; }
    void setSortArray(const std::optional<QList<Item>> &order) { sortArray = order; }

    // The items whose visible flag is set, in sorted order, in one pass; subclasses that serve large
    // tables build their visible-row caches from it.
    std::vector<Item> getVisibleItemsInSortedOrder() const;

    // Sorting. Options 0 sorts the key's text ignoring case, 1 its number; other options change nothing.
    void sortByColumn(const QString &key, bool ascending, int withOptions = 0);
    int compare(const Item &a, const Item &with, const QString &column, int options) const;
    // The text a text sort compares for a key (the records' lower-case accessors).
    virtual QString sortTextForKey(const HlvnDataObject &item, const QString &key) const;

    // The table this source feeds; set by whoever builds the window.
    twTableModel *getTableView(QObject *ignored = nullptr) const;
    void setTableView(twTableModel *table);
    // Asks the table to reload on the main thread without waiting; may be sent from any thread.
    virtual void reloadData();

    // Data-source answers for tables and outlines (a table is a twTableModel, an outline a twOutlineModel).
    virtual int numberOfRowsInTableView(const QAbstractItemModel *table) const;
    virtual QString tableViewObjectValueForTableColumn(const QAbstractItemModel *table, const QString &column,
                                                       int row) const;
    // The row's label colour, none for no colour.
    virtual std::optional<QColor> tableViewLabelColorForRow(const QAbstractItemModel *table, int row) const;
    virtual bool outlineViewIsItemExpandable(const QAbstractItemModel *outline, const QVariant &item) const;
    // Outline children; an invalid item stands for the top level.
    virtual int outlineViewNumberOfChildrenOfItem(const QAbstractItemModel *outline, const QVariant &item) const;
    virtual QVariant outlineViewChildOfItem(const QAbstractItemModel *outline, int index,
                                            const QVariant &item) const;
    virtual QString outlineViewObjectValueForTableColumn(const QAbstractItemModel *outline, const QString &column,
                                                         const QVariant &item) const;

    // Window actions the base leaves to subclasses.
    virtual void deleteKey(QObject *sender);
    virtual void getSelectedItem(QObject *sender);
    virtual void getWindowTitle(QObject *sender);
    virtual void remove(QObject *sender);
    virtual void sort(QObject *sender);

    // Exports (text only; callers save it).
    QString getDataAsCSVUsingTableView(const twTableModel *table) const;
    QString getDataAsHTMLusingTableView(const twTableModel *table) const;
    QString getDataAsCSVusingOutlineView(const twOutlineModel *outline) const;
    QString getDataAsHTMLusingOutlineView(const twOutlineModel *outline) const;
    QString getDataAsCSV() const;
    QString getDataAsHTML() const;
    virtual QString truncateURLByAddingElipsisInMiddle(const QString &text) const;

    // Export building blocks, shared with the records' own HTML texts.
    static QString escapeHTML(const QString &text);
    static QString csvField(const QString &text);
    // Only these become links: a crawled value must never turn into another kind of link.
    static bool isLinkValue(const QString &text);
    // A complete exported HTML page titled "Data Export from Corvexa" around the body, and the style
    // block that opens its table.
    static QString htmlExportPage(const QString &body);
    static QString htmlExportTableStyle();
    // Writes text to a file whole or not at all, UTF-8 without byte-order mark.
    static bool writeTextFile(const QString &path, const QString &text);
    // One cell of an HTML table export: "<td class ...>", the escaped value or its link, "</td>". In a
    // validator table a link goes to the markup validator's check page for the value.
    QString htmlCell(const QString &value, const QString &identifier, bool shaded,
                     const std::optional<QColor> &colour, bool validator, bool indent) const;

private:
    void sortByText(const QString &key, bool ascending);
    void sortByNumber(const QString &key, bool ascending);

    QList<Item> collection;
    std::optional<QList<Item>> sortArray;
    QPointer<twTableModel> tableView;
    int highestId = 0;
};
