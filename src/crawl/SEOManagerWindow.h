#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

class QObject;
class SEOManager;
class SEORadarChart;

// The SEO window's controls that the page store reads or sets, by the names of the store's fields.
enum class SEOControl {
    // Check boxes (state 1 = on).
    countKeywords, imgButton, robotsCheckbox, checkSpelling, checkGrammar,
    // Pop-ups (the tag of the selected item).
    highlightSelector, spellingFilter,
    // Colour wells (a QColor).
    colorWell2xxText, colorWell3xxText,
    // Count fields, their labels and texts.
    tfPagesFound, tfPagesIncluded, tfPagesIncludedInValidation, tfPagesIncludedInSEO, tfSpellingPagesFound,
    tfPagesWithSpellingErrors, tfPagesWithSpellingErrorsLabel,
    tfPagesWithGrammarErrors, tfPagesWithGrammarErrorsLabel,
    tfPagesValidated, tfPagesFailingValidation, tfPagesValidationWarnings,
    tfPagesFailingValidationLabel, tfPagesValidationWarningsLabel,
    validationProgressText, tvSEOStats,
};

// The tables and the outline of the SEO window.
enum class SEOTable { SEOTableView, sitemapTableView, spellingTableView, imagesTableView, misspelledWordOutlineView };

// One sort descriptor of a table: a column key and its direction.
struct SEOSortDescriptor {
    QString key;
    bool ascending = true;
    bool operator==(const SEOSortDescriptor &) const = default;
};

// The window side of a page store. Every operation answers neutrally (no value, nothing done, no
// chart) unless the window overrides it, so a store that has no window (the redirect application's)
// keeps its pages and counts without one.
class SEOManagerWindow {
public:
    virtual ~SEOManagerWindow();

    // A check box answers its state, a pop-up the tag of its selected item, a colour well its QColor;
    // a control the window does not have answers an invalid value (off, 0).
    virtual QVariant value(SEOControl control) const;
    // A text field or text view takes its text (a number is shown as a number); a pop-up selects the
    // item with that tag.
    virtual void setValue(SEOControl control, const QVariant &value);
    virtual void setTextColour(SEOControl control, const QColor &colour);

    virtual QList<SEOSortDescriptor> sortDescriptors(SEOTable table) const;
    virtual void setSortDescriptors(SEOTable table, const QList<SEOSortDescriptor> &descriptors);
    virtual void reloadTable(SEOTable table);
    // Reloads every table and the outline through the main thread without waiting.
    virtual void reloadAllData();
    // Sets each stored page's change frequency from the sitemap rules, then reloads the sitemap table.
    virtual void updateChangeFrequencies(SEOManager *store);
    // Once, when the store is set up: the tables' double-click actions and the issue pop-up.
    virtual void awakeFromNib(SEOManager *store);

    virtual SEORadarChart *seoRadarChartView() const;
    virtual SEORadarChart *scanningRadarChartView() const;

    int state(SEOControl control) const;
    int selectedTag(SEOControl control) const { return state(control); }
    QColor colour(SEOControl control) const;
};
