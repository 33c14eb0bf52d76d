#pragma once

#include "HlvnReportDataSource.h"

#include <QString>

#include <memory>

class VaraZadorirHub;
class twTableModel;

// The report data source of one crawl controller as the results side gives it: the flat list of the
// controller's links (one row per record, address, status, page title and the page it was first found
// on), its visible rows as an HTML table, and the bad links as a flat CSV file with one row per page a
// bad link is on. The rows are the controller's own: the view of bad links only shows bad ones.
//
// Main thread, except doReport, which may come from any thread and only logs.
class FlatLinkReport : public HlvnReportDataSource {
public:
    explicit FlatLinkReport(VaraZadorirHub &hub);
    ~FlatLinkReport() override;

    // The flat list's table for this report's own controller; none for another one.
    twTableModel *getTableView(VaraZadorirHub *hub) override;
    // The table's visible rows, values escaped, only http and https addresses as links.
    QString getDataAsHTMLusingTableView(const twTableModel *table) override;
    // The bad links with every page they are on, written whole or not at all.
    bool exportBadLinksAsFlatCSVAndSaveTo(const QString &path) override;
    // The CSV text that export writes.
    QString badLinksCSV() const;

private:
    VaraZadorirHub &hub;
    std::unique_ptr<twTableModel> table;
};
