// The text pool's index: lookups, erasing and rebuilding, tagged and untagged, against a plain map.

#include "OccurrenceTextPool.h"
#include "PackedIdList.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

// Lets a test make the index drop its hash tags after a few ids, as it does past 2^24 of them.
struct OccurrenceTextPoolTestAccess {
    static void setTagLimit(OccurrenceTextPool &pool, quint32 limit) { pool.tagLimit = limit; }
    static size_t arenaBytes(const OccurrenceTextPool &pool) { return pool.arena.size(); }
    // Every live id has one entry in the index, a dead id at most one (the one it had when its
    // last user went) and a free id none: an id given again before its old entry went would show
    // up twice. The dead entries are the ones counted.
    static std::string indexFault(const OccurrenceTextPool &pool)
    {
        std::vector<int> entries(pool.byId.size(), 0);
        for (const quint32 entry : pool.index) {
            if (entry == 0)
                continue;
            const quint32 id = pool.idOf(entry);
            if (id >= entries.size())
                return "entry names no id: " + std::to_string(id);
            ++entries[id];
        }
        std::set<quint32> free(pool.freeIds.begin(), pool.freeIds.end());
        if (free.size() != pool.freeIds.size())
            return "an id is free twice";
        size_t dead = 0;
        for (quint32 id = 0; id < entries.size(); ++id) {
            const bool isFree = free.count(id) > 0;
            const bool isLive = pool.byId[id].users > 0;
            const int want = isLive ? 1 : isFree ? 0 : entries[id];
            if (entries[id] != want || entries[id] > 1 || (isLive && isFree))
                return "id " + std::to_string(id) + " has " + std::to_string(entries[id]) + " entries";
            if (!isLive && entries[id] == 1)
                ++dead;
        }
        if (dead != pool.deadEntries)
            return "dead entries " + std::to_string(dead) + ", counted " + std::to_string(pool.deadEntries);
        return {};
    }
};

namespace {

// Latin-1, wide (kept as UTF-8) and lone-surrogate texts (kept as UTF-16), hashed again from how
// they are stored when the index is rebuilt; padding makes them long enough for the arena to be
// compacted.
QString sampleText(int i, int padding = 0)
{
    QString text = QStringLiteral("link text %1").arg(i);
    text += QString(padding, QChar(u'a' + i % 26));
    if (i % 5 == 1)
        text += QString::fromUtf8(" \xe6\x97\xa5\xe6\x9c\xac");
    if (i % 13 == 2)
        text += QChar(0xd800);
    return text;
}

struct Held {
    quint32 id = 0;
    quint32 users = 0;
};

void expectPoolMatches(const OccurrenceTextPool &pool, const std::map<int, Held> &model, int distinct, int step,
                       int padding = 0)
{
    ASSERT_EQ(pool.size(), qsizetype(model.size())) << "step " << step;
    ASSERT_EQ(OccurrenceTextPoolTestAccess::indexFault(pool), "") << "step " << step;
    for (int i = 0; i < distinct; ++i) {
        const auto it = model.find(i);
        const std::optional<quint32> found = pool.find(sampleText(i, padding));
        if (it == model.end()) {
            EXPECT_FALSE(found.has_value()) << "step " << step << " text " << i;
        } else {
            EXPECT_EQ(found, it->second.id) << "step " << step << " text " << i;
            EXPECT_EQ(pool.text(it->second.id), sampleText(i, padding)) << "step " << step << " text " << i;
        }
    }
}

struct ChurnCase {
    const char *name;
    quint32 tagLimit;  // 0: as built
    quint32 seed;
    int padding = 0;  // characters added to every text
    // Now and then most texts lose their last user at once and many are interned again soon
    // after, while their old entries still sit in the index (and, long enough, their bytes are
    // compacted away).
    bool bursts = false;
};

class OccurrenceTextPoolChurn : public testing::TestWithParam<ChurnCase> {};

// Texts come and go many times over, so that erased entries pile up and the index is rebuilt at
// its size and grown; ids are reused. Every step is checked against the map.
TEST_P(OccurrenceTextPoolChurn, FindsWhatAMapHolds)
{
    const ChurnCase &c = GetParam();
    OccurrenceTextPool pool;
    if (c.tagLimit)
        OccurrenceTextPoolTestAccess::setTagLimit(pool, c.tagLimit);
    constexpr int kDistinct = 1500;
    std::mt19937 rng(c.seed);
    std::map<int, Held> model;
    bool compactedWhileLive = false;
    for (int step = 0; step < 30000; ++step) {
        // Live texts swell and shrink in waves, and now and then all go.
        const int phase = (step / 3000) % 2;
        const int text = int(rng() % kDistinct);
        const unsigned roll = rng() % 100;
        if (c.bursts && step % 1000 == 500 && !model.empty()) {
            const size_t arenaBefore = OccurrenceTextPoolTestAccess::arenaBytes(pool);
            for (auto it = model.begin(); it != model.end();) {
                if (rng() % 5 == 0) {
                    ++it;
                    continue;
                }
                for (quint32 i = 0; i < it->second.users; ++i)
                    pool.release(it->second.id);
                it = model.erase(it);
            }
            if (!model.empty() && OccurrenceTextPoolTestAccess::arenaBytes(pool) < arenaBefore)
                compactedWhileLive = true;
            expectPoolMatches(pool, model, kDistinct, step, c.padding);
            if (HasFatalFailure())
                return;
        }
        if (roll < (phase ? 35u : 65u)) {
            const QString value = sampleText(text, c.padding);
            const quint32 id = roll % 2 ? pool.intern(value) : pool.intern(value, OccurrenceTextPool::hashOf(value));
            auto it = model.find(text);
            if (it != model.end()) {
                ASSERT_EQ(id, it->second.id) << "step " << step;
                ++it->second.users;
            } else {
                for (const auto &[other, held] : model)
                    ASSERT_NE(held.id, id) << "step " << step << " id of text " << other << " given again";
                model[text] = Held{id, 1};
            }
        } else if (!model.empty()) {
            auto it = model.lower_bound(text);
            if (it == model.end())
                it = model.begin();
            if (roll % 10 == 0) {
                pool.retain(it->second.id, 2);
                it->second.users += 2;
            } else {
                pool.release(it->second.id);
                if (--it->second.users == 0)
                    model.erase(it);
            }
        }
        if (step % 2500 == 0 || (c.bursts && step % 1000 == 700))
            expectPoolMatches(pool, model, kDistinct, step, c.padding);
        if (HasFatalFailure())
            return;
    }
    expectPoolMatches(pool, model, kDistinct, -1, c.padding);
    if (c.padding) {
        EXPECT_TRUE(compactedWhileLive);
    }
    for (const auto &[text, held] : model)
        for (quint32 i = 0; i < held.users; ++i)
            pool.release(held.id);
    EXPECT_EQ(pool.size(), 0);
    // Emptied, the pool starts over (tagged again) and still finds what it is given.
    model.clear();
    for (int i = 0; i < 200; ++i)
        model[i] = Held{pool.intern(sampleText(i)), 1};
    expectPoolMatches(pool, model, 400, -2);
}

INSTANTIATE_TEST_SUITE_P(Index, OccurrenceTextPoolChurn,
                         testing::Values(ChurnCase{"Tagged", 0, 1}, ChurnCase{"TaggedOtherSeed", 0, 7},
                                         ChurnCase{"TagsDroppedMidway", 60, 3}, ChurnCase{"Untagged", 1, 5},
                                         ChurnCase{"BurstsOfShortTexts", 0, 11, 0, true},
                                         ChurnCase{"BurstsOfLongTexts", 0, 13, 120, true},
                                         ChurnCase{"BurstsOfLongTextsUntagged", 1, 17, 120, true}),
                         [](const testing::TestParamInfo<ChurnCase> &info) { return std::string(info.param.name); });

TEST(OccurrenceTextPool, InternWithAHashGivesWhatInternGives)
{
    const QString texts[] = {
        QString(),
        QStringLiteral("plain ascii"),
        QString::fromUtf8("caf\xc3\xa9"),
        QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac \xe2\x86\x92"),
        QString(QChar(0xdc00)) + QStringLiteral("lone surrogate"),
    };
    OccurrenceTextPool hashed;
    OccurrenceTextPool plain;
    for (const QString &text : texts) {
        // A copy in its own buffer, so that the recent-buffer shortcut plays no part.
        const QString copy(text.constData(), text.size());
        const quint32 id = hashed.intern(text, OccurrenceTextPool::hashOf(text));
        EXPECT_EQ(id, plain.intern(text)) << text.toStdString();
        EXPECT_EQ(hashed.find(copy), id);
        EXPECT_EQ(hashed.intern(copy), id);
        EXPECT_EQ(hashed.intern(copy, OccurrenceTextPool::hashOf(QStringView(copy))), id);
        EXPECT_EQ(hashed.text(id), text);
    }
    EXPECT_EQ(hashed.size(), plain.size());
}

// The same buffer interned again skips hashing by what the pool remembers of it: that must not
// bring back an id whose last user went, nor, once that id names another text, give it out.
TEST(OccurrenceTextPool, ABufferMetAgainAfterItsTextWentGetsItsOwnId)
{
    OccurrenceTextPool pool;
    // On the heap: a literal's data has no header to share.
    const QString page = QStringLiteral("http://h/page-%1.html").arg(1);
    const auto slotOf = [](const QString &text) { return (reinterpret_cast<quintptr>(text.constData()) >> 4) % 16; };
    const quint32 kept = pool.intern(QStringLiteral("http://h/kept.html"));

    pool.release(pool.intern(page));
    const quint32 again = pool.intern(page);
    EXPECT_EQ(pool.text(again), page);
    EXPECT_EQ(pool.find(page), again);
    EXPECT_EQ(pool.size(), 2);

    // Gone again; enough other texts come (in buffers the pool files elsewhere) for the index to
    // be rebuilt and the id to be given to one of them.
    pool.release(again);
    std::vector<QString> others;
    std::vector<QString> passedOver;  // kept, so that the next text gets another buffer
    std::set<quint32> otherIds;
    for (int i = 0; otherIds.size() < 300; ++i) {
        QString other = QStringLiteral("http://h/other-%1.html").arg(i);
        if (slotOf(other) == slotOf(page)) {
            passedOver.push_back(std::move(other));
            continue;
        }
        otherIds.insert(pool.intern(other));
        others.push_back(std::move(other));
    }
    EXPECT_TRUE(otherIds.count(again) > 0) << "the id was not given again";
    const quint32 third = pool.intern(page);
    EXPECT_EQ(otherIds.count(third), 0u);
    EXPECT_NE(third, kept);
    EXPECT_EQ(pool.text(third), page);
    for (size_t i = 0; i < others.size(); ++i)
        EXPECT_EQ(pool.find(others[i]), pool.intern(others[i])) << i;
    EXPECT_EQ(OccurrenceTextPoolTestAccess::indexFault(pool), "");
}

TEST(OccurrenceTextPool, RetainAndReleaseCountUsersInBulk)
{
    OccurrenceTextPool pool;
    const QString text = QStringLiteral("http://h/a.html");
    const quint32 a = pool.intern(text);
    const quint32 b = pool.intern(QStringLiteral("http://h/b.html"));
    pool.retain(a, 0);  // nothing
    pool.retain(a, 4);  // five users
    pool.retain(b + 100, 5);  // no such id: nothing

    // A run of one id goes at once; users past the last are ignored and touch no other text.
    PackedIdList list;
    for (quint32 id : {a, a, b, a, a})
        list.append(id);
    pool.release(list);
    EXPECT_EQ(pool.find(text), a);
    EXPECT_FALSE(pool.find(QStringLiteral("http://h/b.html")).has_value());
    pool.release(a);
    EXPECT_FALSE(pool.find(text).has_value());
    EXPECT_EQ(pool.size(), 0);

    const quint32 c = pool.intern(QStringLiteral("http://h/c.html"));
    PackedIdList extra;
    for (int i = 0; i < 5; ++i)
        extra.append(c);
    pool.retain(c, 1);
    pool.release(extra);
    EXPECT_EQ(pool.size(), 0);
    pool.retain(c, 2);  // gone: stays gone
    EXPECT_EQ(pool.text(c), QString());
}

}  // namespace
