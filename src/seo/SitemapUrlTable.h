#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// Finds which of a run's URLs are equal: a sitemap run files hundreds of thousands of images under
// hundreds of thousands of pages, and a node-based hash spent most of that time in cache misses.
// This is one flat open-addressing table of (hash, index) pairs built once over a list of texts:
// a probe reads one cell, and texts are compared only where the hashes match. Each text is hashed
// once. The texts stay in the caller's list, which must outlive the table unchanged.
//
// One thread at a time; nothing fails.
class SitemapUrlTable {
public:
    // Enters every text of the list but the null ones (the places of missing records).
    explicit SitemapUrlTable(const std::vector<QString> &texts);

    // The first index whose text equals that at index (the index itself for a first or a null text).
    qsizetype firstOf(qsizetype index) const { return first[size_t(index)]; }
    // The first index whose text equals the text, or -1.
    qsizetype find(QStringView text) const;

private:
    // The low half picks the home slot, the high half is the tag kept in it.
    static quint64 hashOf(QStringView text);
    // index + 1 (0: an empty cell).
    struct Cell {
        quint32 tag = 0;
        quint32 entry = 0;
    };
    void enter(size_t index, quint64 hash);
    // The cell holding the text, else the empty cell where it would go.
    size_t probe(QStringView text, quint64 hash) const;

    const std::vector<QString> &texts;
    std::vector<Cell> cells;
    size_t mask = 0;
    std::vector<qsizetype> first;
};
