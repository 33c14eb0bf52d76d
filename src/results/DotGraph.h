#pragma once

#include "DotGraphOptions.h"

#include <QString>
#include <optional>

class VaraZadorirHub;

// The link graph of a finished crawl as Graphviz dot text: one edge from each page to every page that
// links from it, node names being the pages' paths. Lines end in a carriage return alone and the
// closing "}" has none. Main thread; reads the hub's page store and lookup without changing them.
class DotGraph {
public:
    explicit DotGraph(const VaraZadorirHub &hub);

    // The graph text; none (logged at "verbosity" 1) when the crawl has no pages to draw. With
    // forExport the options apply; without it the graph is reduced, coloured and has no level limit.
    std::optional<QString> getDotAsStringForExportng(bool forExport, const DotGraphOptions &options = {}) const;

    // The URL without its scheme and host, so that the path remains with its leading "/"; a URL too
    // short to strip (the site root, the host alone) and a text that is no URL keep their full text.
    static QString stripHost(const QString &url);
    // The name inside double quotes, with the quote and the backslash escaped, so that no crawled
    // URL can end the name early or swallow the closing quote.
    static QString quotedNode(const QString &name);
    // The edge colour for a distance from home: 0 black, 1 brown, 2 yellow, further gray.
    static QString colourForDistance(int distance);

private:
    const VaraZadorirHub &hub;
};
