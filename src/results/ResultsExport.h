#pragma once

#include "Result.h"

#include <QString>

class twDataSource;
class twOutlineModel;

// The CSV and HTML exports of a results outline (by link, by page, by status, insecure items) and the
// choice of the outline by the front results tab. Main thread.
class ResultsExport {
public:
    // What the front results tab exports: "1" by link, "2" the flat list, "3" by page, "6" by status.
    enum class Source { None, ByLink, FlatList, ByPage, ByStatus };
    static Source sourceForTab(const QString &identifier);

    // The whole HTML page around an outline's table: title, UTF-8 declaration and style block.
    static QString htmlPage(const QString &table);
    // The outline's rows as an HTML page and as CSV text; source is the object that exports them.
    static QString outlineAsHTMLPage(const twDataSource &source, const twOutlineModel &outline);
    static QString outlineAsCSV(const twDataSource &source, const twOutlineModel &outline);

    // The texts above written to path (ExportFile::write: whole or not at all, failures logged).
    static Result<void> exportAsHTMLFromOutlineView(const twDataSource &source, const twOutlineModel &outline,
                                                    const QString &path);
    static Result<void> exportAsCSVFromOutlineView(const twDataSource &source, const twOutlineModel &outline,
                                                   const QString &path);
};
