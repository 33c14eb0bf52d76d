// Match lists of project files: a match's stored values by match key, the keys it keeps as they came,
// and the blocks that move them between the records and the archive.
#include "ProjectMatches.h"

#include "ProjectPages.h"
#include "StoredValue.h"
#include "VaraZadorirUrl.h"

#include <QFuture>
#include <QHash>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

namespace {

// The keys of a match dictionary the record models; every other key is kept as it came.
// clang-format off
enum MatchKey { FromStatus, Selected, Confidence, MatchStatus, Verified, Custom, External, FromActual, ToActual,
                Dropped, MatchKeyCount };

const QLatin1StringView kMatchKeyNames[Dropped] = {
    MatchRecord::kFromStatus, MatchRecord::kSelected, MatchRecord::kConfidence, MatchRecord::kStatus,
    MatchRecord::kVerified, MatchRecord::kCustom, MatchRecord::kExternal, MatchRecord::kFromActual,
    MatchRecord::kToActual};
// clang-format on

// The written match keys in key order.
const std::vector<int> &sortedMatchKeys()
{
    static const std::vector<int> sorted = [] {
        std::vector<int> keys;
        for (int k = 0; k < Dropped; ++k)
            keys.push_back(k);
        std::sort(keys.begin(), keys.end(), [](int a, int b) { return kMatchKeyNames[a] < kMatchKeyNames[b]; });
        return keys;
    }();
    return sorted;
}

// A match's stored values by match key; an invalid QVariant for a value the record does not write.
void matchValues(const MatchRecord &match, QVariant (&v)[MatchKeyCount])
{
    for (QVariant &value : v)
        value = QVariant();
    v[FromStatus] = match.fromstatus;
    v[Selected] = match.selected;
    if (match.confidenceIsFloat)
        v[Confidence] = match.confidence;
    else
        v[Confidence] = static_cast<int>(match.confidence);
    if (match.status)
        v[MatchStatus] = *match.status;
    if (match.verified)
        v[Verified] = *match.verified;
    if (match.custom)
        v[Custom] = *match.custom;
    if (match.external)
        v[External] = *match.external;
    // A page the match no longer has keeps the address an earlier file gave it.
    if (match.from)
        v[FromActual] = match.from->getActualLinkUrl();
    else if (match.fromActual)
        v[FromActual] = *match.fromActual;
    if (match.to)
        v[ToActual] = match.to->getActualLinkUrl();
    else if (match.toActual)
        v[ToActual] = *match.toActual;
}

}  // namespace

// The match list written straight into the archive: each match's keys that it does not model, with
// the values it writes in their place or beside them, in key order (as toTree gives them).
Result<KeyedArchiveWriter::Ref> ProjectMatches::write(KeyedArchiveWriter &writer, const MatchList &matches)
{
    const std::vector<int> &sorted = sortedMatchKeys();
    KeyedArchiveWriter::Ref keyRefs[Dropped];
    for (int k = 0; k < Dropped; ++k)
        keyRefs[k] = writer.string(kMatchKeyNames[k]);
    const KeyedArchiveWriter::Ref list = writer.reserve();
    // Like the pages, a block at a time: each match's values and entries on the pool, then its
    // texts looked up at once, then everything stored in order here.
    struct MatchSlot {
        QVariant v[MatchKeyCount];
        std::vector<const QString *> otherKeys;  // per entry: a kept key, or null for a modelled one
        std::vector<int> modelled;               // per entry: the modelled key, when it is one
        std::vector<const QVariant *> pending;   // per entry: the value
    };
    const qsizetype blockMatches = ProjectPages::blockSize(matches.size());
    std::vector<MatchSlot> block(size_t(std::min(blockMatches, matches.size())));
    KeyedArchiveWriter::TextBatch texts;
    std::vector<KeyedArchiveWriter::Ref> items, keys, values;
    items.reserve(size_t(matches.size()));
    for (qsizetype start = 0; start < matches.size(); start += blockMatches) {
        const qsizetype n = std::min(blockMatches, matches.size() - start);
        QtConcurrent::blockingMap(block.begin(), block.begin() + n, [&](MatchSlot &slot) {
            const Match &match = matches.at(start + (&slot - block.data()));
            QVariant(&v)[MatchKeyCount] = slot.v;
            matchValues(*match, v);
            slot.otherKeys.clear();
            slot.modelled.clear();
            slot.pending.clear();
            auto other = match->otherKeys.cbegin();
            const auto otherEnd = match->otherKeys.cend();
            for (auto k = sorted.cbegin(); k != sorted.cend() || other != otherEnd;) {
                const bool takeOther = k == sorted.cend() || (other != otherEnd && other.key() <= kMatchKeyNames[*k]);
                if (takeOther) {
                    // A value the record writes replaces a kept one of the same key.
                    const bool replaced = k != sorted.cend() && other.key() == kMatchKeyNames[*k] && v[*k].isValid();
                    if (!replaced) {
                        slot.otherKeys.push_back(&other.key());
                        slot.modelled.push_back(-1);
                        slot.pending.push_back(&other.value());
                    }
                    ++other;
                    continue;
                }
                if (v[*k].isValid()) {
                    slot.otherKeys.push_back(nullptr);
                    slot.modelled.push_back(*k);
                    slot.pending.push_back(&v[*k]);
                }
                ++k;
            }
        });
        texts.clear();
        for (qsizetype j = 0; j < n; ++j) {
            for (const QVariant *value : block[size_t(j)].pending) {
                if (value->typeId() == QMetaType::QString)
                    texts.append(*static_cast<const QString *>(value->constData()));
            }
        }
        writer.lookAhead(texts);
        size_t text = 0;
        for (qsizetype j = 0; j < n; ++j) {
            const MatchSlot &slot = block[size_t(j)];
            const KeyedArchiveWriter::Ref dictionary = writer.reserve();
            keys.clear();
            for (size_t e = 0; e < slot.pending.size(); ++e)
                keys.push_back(slot.otherKeys[e] ? writer.string(*slot.otherKeys[e]) : keyRefs[slot.modelled[e]]);
            values.clear();
            for (const QVariant *value : slot.pending) {
                if (value->typeId() == QMetaType::QString) {
                    values.push_back(writer.string(texts, text++));
                    continue;
                }
                const auto ref = writer.value(*value, 4);
                if (!ref)
                    return Failure{ref.error()};
                values.push_back(*ref);
            }
            writer.setDictionary(dictionary, keys, values);
            items.push_back(dictionary);
        }
    }
    writer.setArray(list, items);
    return list;
}

QVariantList ProjectMatches::toTree(const MatchList &matches)
{
    QVariantList saved;
    saved.reserve(matches.size());
    QVariant v[MatchKeyCount];
    for (const Match &match : matches) {
        matchValues(*match, v);
        QVariantMap d = match->otherKeys;
        for (int k = 0; k < Dropped; ++k) {
            if (v[k].isValid())
                d.insert(kMatchKeyNames[k], v[k]);
        }
        saved.append(d);
    }
    return saved;
}

namespace {

const QHash<QString, int> &matchKeys()
{
    // clang-format off
    static const QHash<QString, int> keys = {
        {MatchRecord::kFromStatus, FromStatus}, {MatchRecord::kSelected, Selected},
        {MatchRecord::kConfidence, Confidence}, {MatchRecord::kStatus, MatchStatus},
        {MatchRecord::kVerified, Verified}, {MatchRecord::kCustom, Custom}, {MatchRecord::kExternal, External},
        {MatchRecord::kFromActual, FromActual}, {MatchRecord::kToActual, ToActual},
        // Made again from the pages, not kept.
        {MatchRecord::kFrom, Dropped}, {MatchRecord::kTo, Dropped}, {MatchRecord::kFromTitle, Dropped},
        {MatchRecord::kToTitle, Dropped}, {MatchRecord::kFromRelative, Dropped}, {MatchRecord::kToRelative, Dropped}};
    // clang-format on
    return keys;
}

// The pages of a site by the address a match names them with; later pages with the same address
// replace earlier ones.
QHash<QString, ProjectMatches::Page> pagesByAddress(const std::optional<ProjectMatches::PageList> &collection)
{
    QHash<QString, ProjectMatches::Page> pages;
    if (!collection)
        return pages;
    pages.reserve(collection->size());
    for (const ProjectMatches::Page &page : *collection)
        if (page)
            pages.insert(page->getActualLinkUrl(), page);
    return pages;
}

// A match record made again from its modelled values and the keys it does not model.
// What could not be found is noted in `notes`, for the caller to log in the matches' order.
ProjectMatches::Match matchFromValues(const QVariant (&v)[MatchKeyCount], QVariantMap otherKeys,
                                      const QHash<QString, ProjectMatches::Page> &oldPages,
                                      const QHash<QString, ProjectMatches::Page> &newPages, QStringList &notes)
{
    auto match = std::make_shared<MatchRecord>();
    match->fromstatus = StoredValue::text(v[FromStatus]).value_or(QString());
    match->selected = StoredValue::flag(v[Selected]);
    match->confidence = static_cast<float>(StoredValue::number(v[Confidence]));
    match->confidenceIsFloat =
        v[Confidence].typeId() == QMetaType::Double || v[Confidence].typeId() == QMetaType::Float;
    match->status = StoredValue::text(v[MatchStatus]);
    if (StoredValue::isNumber(v[Verified]))
        match->verified = StoredValue::flag(v[Verified]);
    if (StoredValue::isNumber(v[Custom]))
        match->custom = StoredValue::flag(v[Custom]);
    if (StoredValue::isNumber(v[External]))
        match->external = StoredValue::flag(v[External]);
    match->fromActual = StoredValue::text(v[FromActual]);
    match->toActual = StoredValue::text(v[ToActual]);
    match->otherKeys = std::move(otherKeys);
    if (match->fromActual) {
        if (const ProjectMatches::Page page = oldPages.value(*match->fromActual))
            match->from = page;
        else
            notes.append(QStringLiteral("unable to find from lcurl %1").arg(*match->fromActual));
    }
    if (match->toActual) {
        if (const ProjectMatches::Page page = newPages.value(*match->toActual)) {
            match->to = page;
        } else if (match->isCustom()) {
            // A typed target is no page of the new site: it is made again as typing made it, so that
            // the user's rule is still written after the project is reopened.
            ProjectMatches::Page typed = VaraZadorirUrl::initWithOwner(nullptr);
            typed->setLinkUrl(*match->toActual, false);
            typed->setLinkPageTitle(QString());
            typed->setMetaDescription(QString());
            match->to = typed;
        } else {
            notes.append(QStringLiteral("unable to find to lcurl %1").arg(*match->toActual));
        }
    }
    return match;
}

}  // namespace

ProjectMatches::MatchList ProjectMatches::fromTree(const QVariantList &saved, const std::optional<PageList> &oldList,
                                                   const std::optional<PageList> &newList, QStringList &notes)
{
    const QHash<QString, Page> oldPages = pagesByAddress(oldList);
    const QHash<QString, Page> newPages = pagesByAddress(newList);
    const QHash<QString, int> &keys = matchKeys();
    MatchList matches;
    matches.reserve(saved.size());
    QVariant v[MatchKeyCount];
    for (const QVariant &item : saved) {
        for (QVariant &value : v)
            value = QVariant();
        QVariantMap otherKeys;
        const QVariantMap d = item.toMap();
        for (auto it = d.cbegin(); it != d.cend(); ++it) {
            const auto found = keys.constFind(it.key());
            if (found == keys.constEnd())
                otherKeys.insert(otherKeys.cend(), it.key(), it.value());
            else
                v[*found] = it.value();
        }
        matches.append(matchFromValues(v, std::move(otherKeys), oldPages, newPages, notes));
    }
    return matches;
}

ProjectMatches::MatchList ProjectMatches::read(const KeyedArchiveReader &archive, KeyedArchiveReader::Ref list,
                                               const std::optional<PageList> &oldList,
                                               const std::optional<PageList> &newList, QStringList &notes)
{
    // The two address tables side by side, then the matches on the pool; what could not be found is
    // noted in the matches' order.
    QFuture<QHash<QString, Page>> oldPagesLater = QtConcurrent::run([&oldList] { return pagesByAddress(oldList); });
    const QHash<QString, Page> newPages = pagesByAddress(newList);
    const QHash<QString, Page> oldPages = oldPagesLater.result();
    const QHash<QString, int> &keys = matchKeys();
    std::vector<int> matchKeyOf(size_t(archive.keyCount()));
    for (int n = 0; n < archive.keyCount(); ++n)
        matchKeyOf[size_t(n)] = keys.value(archive.keyText(n), -1);
    const qsizetype count = archive.count(list);
    struct MatchSlot {
        Match match;
        QStringList notes;
    };
    std::vector<MatchSlot> made(static_cast<size_t>(count));
    QtConcurrent::blockingMap(made, [&](MatchSlot &slot) {
        QVariant v[MatchKeyCount];
        QVariantMap otherKeys;
        const KeyedArchiveReader::Ref d = archive.element(list, &slot - made.data());
        for (qsizetype j = 0; j < archive.count(d); ++j) {
            const int number = archive.keyNumber(archive.key(d, j));
            const int k = matchKeyOf[size_t(number)];
            if (k < 0)
                otherKeys.insert(archive.keyText(number), archive.value(archive.member(d, j)));
            else
                v[k] = archive.value(archive.member(d, j));
        }
        slot.match = matchFromValues(v, std::move(otherKeys), oldPages, newPages, slot.notes);
    });
    MatchList matches;
    matches.reserve(count);
    for (MatchSlot &slot : made) {
        notes.append(slot.notes);
        matches.append(std::move(slot.match));
    }
    return matches;
}
