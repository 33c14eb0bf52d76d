/*
 * Builds export text in memory from a column list, a row list and a callback that gives the text
 * for one row and one column key. The CSV and the HTML form both walk rows on the outside and
 * columns on the inside, so cells line up with a header written from the same list. Hidden columns
 * are not skipped by the writers; a caller that wants them gone passes its list through
 * shownColumns first.
 */
#include "SEOExportText.h"

#include "twDataSource.h"

QString SEOExportText::csvField(const QString &value)
{
    // Works on a copy, since replace changes the string in place. The value say "hi", Bob comes
    // out as "say 'hi', Bob", with the comma still inside one field.
    QString field = value;
    field.replace(QLatin1Char('"'), QLatin1Char('\''));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

QString SEOExportText::csvRecord(const QStringList &values)
{
    QStringList fields;
    fields.reserve(values.size());
    for (const QString &value : values)
        fields.append(csvField(value));
    // An empty list still gives a record: a lone line feed.
    return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}

QString SEOExportText::csvHeader(const QList<twColumn> &columns)
{
    QStringList titles;
    for (const twColumn &column : columns)
        titles.append(column.title);
    return csvRecord(titles);
}

QString SEOExportText::csv(const QList<twColumn> &columns, const QList<Record> &rows, const CellText &cell)
{
    QString out = csvHeader(columns);
    QStringList values;
    for (const Record &row : rows) {
        // The list is reused, so it must be emptied here or each record would also carry the cells
        // of the rows before it.
        values.clear();
        for (const twColumn &column : columns)
            values.append(cell(row, column.identifier));
        out += csvRecord(values);
    }
    return out;
}

QString SEOExportText::reportTable(const twDataSource &source, const QList<twColumn> &columns,
                                   const QList<Record> &rows, const CellText &cell, bool validator)
{
    QString out = QStringLiteral("<table><tr>");
    for (const twColumn &column : columns) {
        // The two-argument arg fills both places in one pass, so a "%2" inside a column key is not
        // taken for a place marker.
        out += QStringLiteral("<th class = %1>%2</th>")
                   .arg(twDataSource::escapeHTML(column.identifier), twDataSource::escapeHTML(column.title));
    }
    out += QLatin1String("</tr>");
    for (qsizetype r = 0; r < rows.size(); ++r) {
        out += QLatin1String("<tr>");
        for (const twColumn &column : columns) {
            // r counts from 0: rows 1, 3 and 5 pass true and the first row stays plain.
            out += source.htmlCell(cell(rows.at(r), column.identifier), twDataSource::escapeHTML(column.identifier),
                                   r % 2 == 1, std::nullopt, validator, false);
        }
        out += QLatin1String("</tr>");
    }
    out += QLatin1String("</table><br />");
    return out;
}

QList<twColumn> SEOExportText::shownColumns(const QList<twColumn> &columns)
{
    QList<twColumn> shown;
    for (const twColumn &column : columns) {
        if (!column.hidden)
            shown.append(column);
    }
    return shown;
}
