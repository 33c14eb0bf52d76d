#pragma once

#include "SEOManager.h"
#include "twColumn.h"
#include "twDataSource.h"
#include "twOutlineModel.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class SpellChecker;

// The misspelt-word outline of the spelling tab over a page store's misspelt-word index: one row per
// word (in order, ignoring case), opened into one row per page it occurs on. From it words are taught
// to the spell checker or removed, and the outline is exported. The outline model it owns is what
// the window shows; rows given here are that model's displayed rows.
//
// Main thread only, like the store. Teaching a word writes the spell checker's personal word list.
class MisspeltWordOutline : public twDataSource {
    Q_OBJECT
public:
    using Record = SEOManager::Record;
    using RecordList = SEOManager::RecordList;
    // Hears the pages of every word that leaves the index (their spelling counts are out of date).
    using PagesUpdater = std::function<void(const RecordList &pages)>;

    // checker: the spell checker words are taught to; the shared one when none is given.
    explicit MisspeltWordOutline(SEOManager &store, SpellChecker *checker = nullptr, QObject *parent = nullptr);
    ~MisspeltWordOutline() override;

    twOutlineModel &outline() { return model; }
    void setSpellingUpdator(PagesUpdater updater) { spellingUpdator = std::move(updater); }

    // An outline item is a word (text) or a page (record).
    static QVariant wordItem(const QString &word) { return word; }
    static QVariant pageItem(const Record &page) { return QVariant::fromValue(page); }
    static std::optional<QString> wordOf(const QVariant &item);
    static Record pageOf(const QVariant &item);

    bool outlineViewIsItemExpandable(const QAbstractItemModel *outline, const QVariant &item) const override;
    int outlineViewNumberOfChildrenOfItem(const QAbstractItemModel *outline, const QVariant &item) const override;
    QVariant outlineViewChildOfItem(const QAbstractItemModel *outline, int index, const QVariant &item) const override;
    QString outlineViewObjectValueForTableColumn(const QAbstractItemModel *outline, const QString &column,
                                                 const QVariant &item) const override;

    // Takes the word (any case) out of the index and hands its pages to the updater; none is logged
    // and changes nothing.
    void spellingDiallogDidLearnWord(const std::optional<QString> &word);
    // The words among the selected rows (page rows are passed over): taught to the spell checker and
    // taken out, or only taken out.
    void learnAllSelected(const QList<int> &selectedRows);
    void RemoveWithoutLearning(const QList<int> &selectedRows);
    void expandAllButton();
    void collapseAllButton();
    // The page of the first selected row when that row is a page row, for copying or visiting it.
    Record pageOfFirstSelectedRow(QList<int> selectedRows) const;
    // The page at the spelling table's selected row (-1: none) leaves the spelling list when the
    // default "removeWhenSpellingReviewed" is on.
    void spellingDiallogDidFinishReviewing(int selectedSpellingRow);
    void spellingRunnerDidFinish();
    // The index reloaded into the outline after it changed.
    void reloadOutline();

    // Every word opened into its pages, as CSV of the given columns (the first is the outline's own
    // column, where page rows start with a tab); none when the index has no word. The outline stays
    // open.
    std::optional<QString> getmisspelledWordReportAllExanded(const QList<twColumn> &columns);

private:
    QStringList selectedWords(QList<int> selectedRows) const;

    SEOManager &store;
    SpellChecker *checker;
    PagesUpdater spellingUpdator;
    twOutlineModel model;
};
