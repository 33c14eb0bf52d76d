#pragma once

#include "KeyedArchiveReader.h"
#include "KeyedArchiveWriter.h"
#include "MatchRecord.h"
#include "Result.h"

#include <QList>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

class VaraZadorirUrl;

// The match list in a project file: an array of dictionaries holding each match's modelled values
// and, beside them, every key it does not model, as an earlier file gave it. A match names its pages
// by address; reading finds them in the page lists given (later pages with the same address win).
// Like the page lists, long lists are gathered on the thread pool; call from one thread at a time.
//
// `notes` takes, in the matches' order, a line for each address that no page has, for the log.
class ProjectMatches {
public:
    using Page = std::shared_ptr<VaraZadorirUrl>;
    using PageList = QList<Page>;
    using Match = std::shared_ptr<MatchRecord>;
    using MatchList = QList<Match>;

    // Fails only when a value cannot be stored (the text says why).
    static Result<KeyedArchiveWriter::Ref> write(KeyedArchiveWriter &writer, const MatchList &matches);
    // The records of a checked array of dictionaries.
    static MatchList read(const KeyedArchiveReader &archive, KeyedArchiveReader::Ref list,
                          const std::optional<PageList> &oldPages, const std::optional<PageList> &newPages,
                          QStringList &notes);

    static QVariantList toTree(const MatchList &matches);
    static MatchList fromTree(const QVariantList &saved, const std::optional<PageList> &oldPages,
                              const std::optional<PageList> &newPages, QStringList &notes);
};
