/*
 * Serves one controller's links in two separate ways. The table model, made on first request and
 * kept, feeds the on-screen list and its HTML form; the CSV path bypasses the table and walks the
 * controller's link collection itself, so what the table shows has no effect on it.
 */
#include "FlatLinkReport.h"

#include "VaraZadorirHub.h"
#include "VaraZadorirUrl.h"
#include "twDataSource.h"
#include "twTableModel.h"

#include <QStringList>

namespace {

// The flat list's columns: column keys of the record and their titles.
const QList<twColumn> kColumns = {
    {QStringLiteral("linkurl"), QStringLiteral("URL")},
    {QStringLiteral("status"), QStringLiteral("Status")},
    {QStringLiteral("linkpagetitle"), QStringLiteral("Title")},
    {QStringLiteral("onpageurl"), QStringLiteral("On page")},
};

QString csvRow(const QStringList &values)
{
    QStringList fields;
    for (const QString &value : values)
        fields.append(twDataSource::csvField(value));
    return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}

} // namespace

FlatLinkReport::FlatLinkReport(VaraZadorirHub &hub) : hub(hub) {}

FlatLinkReport::~FlatLinkReport() = default;

twTableModel *FlatLinkReport::getTableView(VaraZadorirHub *forHub)
{
    if (forHub != &hub)
        return nullptr;
    // Built once and owned here: callers get a plain pointer that is valid only as long as this
    // report.
    if (!table) {
        table = std::make_unique<twTableModel>(&hub);
        table->setColumns(kColumns);
    }
    return table.get();
}

QString FlatLinkReport::getDataAsHTMLusingTableView(const twTableModel *forTable)
{
    // A missing table or a table without a data source gives an empty text.
    const twDataSource *source = forTable ? forTable->dataSource() : nullptr;
    return source ? source->getDataAsHTMLusingTableView(forTable) : QString();
}

QString FlatLinkReport::badLinksCSV() const
{
    QString out = csvRow({QStringLiteral("URL"), QStringLiteral("Status"), QStringLiteral("Link text"),
                          QStringLiteral("On page")});
    for (const twDataSource::Item &item : hub.getLinksCollection()) {
        const auto record = std::dynamic_pointer_cast<VaraZadorirUrl>(item);
        if (!record || !record->isInBadCollection())
            continue;
        const QStringList pages = record->getOnPageUrlArray();
        const QStringList texts = record->getOnPageLinkTextArray();
        // A bad link with no recorded page still gets one row, with its own link text and an empty
        // page column.
        if (pages.isEmpty())
            out += csvRow({record->getLinkUrl(), record->getStatus(), record->getLinkText(), QString()});
        // Texts and pages are matched by position; value(i) gives an empty text where the text
        // list is shorter, whereas at(i) would be out of range.
        for (qsizetype i = 0; i < pages.size(); ++i)
            out += csvRow({record->getLinkUrl(), record->getStatus(), texts.value(i), pages.at(i)});
    }
    return out;
}

bool FlatLinkReport::exportBadLinksAsFlatCSVAndSaveTo(const QString &path)
{
    return twDataSource::writeTextFile(path, badLinksCSV());
}
