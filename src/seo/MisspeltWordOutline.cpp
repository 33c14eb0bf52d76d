/*
 * Presents the store's misspelled words as a two-level outline, with the pages each word occurs on
 * beneath it. The type of an item tells its level: an invalid variant is the root, a QString a
 * word, a Record a page. Answers are read from the store on each request, so a change to its words
 * has to be followed by reloadOutline(). Learning and removing share one path,
 * spellingDiallogDidLearnWord(), which changes the store, passes the affected pages on and
 * reloads.
 */
#include "MisspeltWordOutline.h"

#include "Log.h"
#include "SEOExportText.h"
#include "SpellChecker.h"
#include "UserDefaults.h"

#include <algorithm>

// Without a checker of its own the outline uses the shared one.
MisspeltWordOutline::MisspeltWordOutline(SEOManager &store, SpellChecker *checker, QObject *parent)
    : twDataSource(parent), store(store), checker(checker ? checker : &SpellChecker::shared()), model(this)
{
}

MisspeltWordOutline::~MisspeltWordOutline() = default;

std::optional<QString> MisspeltWordOutline::wordOf(const QVariant &item)
{
    // The exact type is tested because toString() would also convert numbers and other values into
    // text.
    if (item.metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    return item.toString();
}

MisspeltWordOutline::Record MisspeltWordOutline::pageOf(const QVariant &item)
{
    // Anything but a page gives a null Record, which callers must test before use.
    return item.metaType() == QMetaType::fromType<Record>() ? item.value<Record>() : Record();
}

bool MisspeltWordOutline::outlineViewIsItemExpandable(const QAbstractItemModel *outline, const QVariant &item) const
{
    // Page rows are leaves. A request from any model but this outline's own is turned down, here
    // and in the methods below.
    return outline == &model && wordOf(item).has_value();
}

int MisspeltWordOutline::outlineViewNumberOfChildrenOfItem(const QAbstractItemModel *outline,
                                                           const QVariant &item) const
{
    if (outline != &model)
        return 0;
    // The top level is counted from the sort array, the same list that supplies its children, so
    // count and order agree.
    if (!item.isValid())
        return static_cast<int>(store.getMisspelledWordSortArray().size());
    const std::optional<QString> word = wordOf(item);
    return word ? static_cast<int>(store.getMisspelledWordDictionary().value(*word).size()) : 0;
}

QVariant MisspeltWordOutline::outlineViewChildOfItem(const QAbstractItemModel *outline, int index,
                                                     const QVariant &item) const
{
    if (outline != &model || index < 0)
        return QVariant();
    if (!item.isValid()) {
        const QStringList &words = store.getMisspelledWordSortArray();
        return index < words.size() ? wordItem(words.at(index)) : QVariant();
    }
    const std::optional<QString> word = wordOf(item);
    if (!word)
        return QVariant();
    // A word the dictionary lacks gives an empty list, so no index finds a page.
    const RecordList pages = store.getMisspelledWordDictionary().value(*word);
    return index < pages.size() ? pageItem(pages.at(index)) : QVariant();
}

QString MisspeltWordOutline::outlineViewObjectValueForTableColumn(const QAbstractItemModel *outline,
                                                                  const QString &column, const QVariant &item) const
{
    if (outline != &model)
        return QString();
    // A word row fills both columns, the second with its page count; a page row fills only "url".
    if (const std::optional<QString> word = wordOf(item)) {
        if (column == QLatin1String("duffword"))
            return *word;
        if (column != QLatin1String("url"))
            return QString();
        const qsizetype n = store.getMisspelledWordDictionary().value(*word).size();
        return n == 1 ? QStringLiteral("occurs on 1 page") : QStringLiteral("occurs on %1 pages").arg(n);
    }
    const Record page = pageOf(item);
    return page && column == QLatin1String("url") ? page->getActualurl() : QString();
}

void MisspeltWordOutline::reloadOutline()
{
    // The model is reloaded even when there is no window, and ahead of the window's table.
    model.reload();
    if (SEOManagerWindow *window = store.getWindow())
        window->reloadTable(SEOTable::misspelledWordOutlineView);
}

void MisspeltWordOutline::spellingDiallogDidLearnWord(const std::optional<QString> &word)
{
    if (!word) {
        hsLog(1, QStringLiteral("currentword is nil"));
        return;
    }
    // The checker is not told here; learnAllSelected() does that beforehand. The pages returned by
    // the removal go to the updater, if one is set, before the outline reloads.
    const RecordList pages = store.removeMisspelledWord(*word);
    if (spellingUpdator)
        spellingUpdator(pages);
    reloadOutline();
}

QStringList MisspeltWordOutline::selectedWords(QList<int> selectedRows) const
{
    // Sorting the by-value copy gives the words in display order however the rows were picked.
    // Page rows in the selection yield no word and are skipped.
    std::sort(selectedRows.begin(), selectedRows.end());
    QStringList words;
    for (int row : selectedRows) {
        if (const std::optional<QString> word = wordOf(model.itemAtRow(row)))
            words.append(*word);
    }
    return words;
}

void MisspeltWordOutline::learnAllSelected(const QList<int> &selectedRows)
{
    // The words are collected before the loop starts, because each pass reloads the outline and
    // moves the rows: with two collapsed words at rows 0 and 1, removing the first puts the second
    // at row 0.
    for (const QString &word : selectedWords(selectedRows)) {
        hsLog(2, QStringLiteral("learning: %1").arg(word));
        // A failure to keep the word is only logged; the word still leaves the outline.
        if (!checker->learnWord(word))
            hsLog(1, QStringLiteral("could not keep the learnt word %1 for later sessions").arg(word));
        spellingDiallogDidLearnWord(word);
    }
}

void MisspeltWordOutline::RemoveWithoutLearning(const QList<int> &selectedRows)
{
    // The same removal as after learning, with the words again gathered first, but the checker
    // hears nothing of them.
    for (const QString &word : selectedWords(selectedRows))
        spellingDiallogDidLearnWord(word);
}

void MisspeltWordOutline::expandAllButton()
{
    model.setTopLevelExpanded(true);
}

void MisspeltWordOutline::collapseAllButton()
{
    model.setTopLevelExpanded(false);
}

MisspeltWordOutline::Record MisspeltWordOutline::pageOfFirstSelectedRow(QList<int> selectedRows) const
{
    if (selectedRows.isEmpty())
        return Record();
    // The lowest number is the topmost row. If that row is a word the answer is null, even when
    // page rows are selected below it.
    return pageOf(model.itemAtRow(*std::min_element(selectedRows.cbegin(), selectedRows.cend())));
}

void MisspeltWordOutline::spellingDiallogDidFinishReviewing(int selectedSpellingRow)
{
    const RecordList &pages = store.getSpellingCollection();
    if (selectedSpellingRow < 0 || selectedSpellingRow >= pages.size())
        return;
    // With the preference off, the page is not marked and the collection stays.
    if (!UserDefaults::standard().boolForKey(QStringLiteral("removeWhenSpellingReviewed")))
        return;
    // Marked before the clearing, since the row number counts into the collection being cleared.
    pages.at(selectedSpellingRow)->setSpellingReviewed(true);
    store.clearSpellingCollection();
}

void MisspeltWordOutline::spellingRunnerDidFinish()
{
    // Cleared first, so the reload that follows no longer finds the collection's old content.
    store.clearSpellingCollection();
    store.reloadAllData();
}

std::optional<QString> MisspeltWordOutline::getmisspelledWordReportAllExanded(const QList<twColumn> &columns)
{
    // With no words there is no report, and the outline keeps its present state.
    if (store.getMisspelledWordDictionary().isEmpty())
        return std::nullopt;
    // The loop below walks displayed rows, so pages under a collapsed word would be left out. The
    // outline stays expanded afterwards.
    expandAllButton();
    QString out = SEOExportText::csvHeader(SEOExportText::shownColumns(columns));
    QStringList values;
    for (int r = 0; r < model.numberOfDisplayedRows(); ++r) {
        const QVariant item = model.itemAtRow(r);
        values.clear();
        for (qsizetype c = 0; c < columns.size(); ++c) {
            // Hidden columns are skipped so that the values line up with the header, which is
            // built from the shown columns.
            if (columns.at(c).hidden)
                continue;
            const QString value = outlineViewObjectValueForTableColumn(&model, columns.at(c).identifier, item);
            // The tab sets pages off from their word: with "duffword" first and "url" second, a
            // page row holds a lone tab and then its address.
            values.append(c == 0 && model.isLeafRow(r) ? QLatin1Char('\t') + value : value);
        }
        out += SEOExportText::csvRecord(values);
    }
    return out;
}
