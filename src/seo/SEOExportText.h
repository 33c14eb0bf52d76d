#pragma once

#include "VaraZadorirUrl.h"
#include "twColumn.h"

#include <QList>
#include <QString>
#include <functional>

class twDataSource;

// The text forms of the SEO side's exports and report sections. CSV: every field in double quotes, a
// double quote inside a value written as an apostrophe, "," between fields, a line feed after every
// record, a header record of column titles first. HTML: every written value escaped, a value a link
// only when it starts with http:// or https://.
class SEOExportText {
public:
    using Record = VaraZadorirUrl::Ptr;
    // The text of one record for one column key.
    using CellText = std::function<QString(const Record &, const QString &column)>;

    static QString csvField(const QString &value);
    static QString csvRecord(const QStringList &values);
    static QString csvHeader(const QList<twColumn> &columns);
    // Header and one record per row.
    static QString csv(const QList<twColumn> &columns, const QList<Record> &rows, const CellText &cell);

    // The report table: "<table><tr>" with one "<th>" per column, one "<tr>" per row with a "<td>" per
    // column (every second row of the class "alt"), "</table><br />". The cells are written by the
    // source's own table cell (links shortened, validator links when asked); the source answers no row
    // colour for these tables.
    static QString reportTable(const twDataSource &source, const QList<twColumn> &columns, const QList<Record> &rows,
                               const CellText &cell, bool validator = false);

    static QList<twColumn> shownColumns(const QList<twColumn> &columns);
};
