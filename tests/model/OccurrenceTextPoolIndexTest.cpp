// The text pool's index: lookups, erasing and rebuilding, tagged and untagged, against a plain map.

#include "OccurrenceTextPool.h"
#include "PackedIdList.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

// Lets a test make the index drop its hash tags after a few ids, as it does past 2^24 of them.
struct OccurrenceTextPoolTestAccess {
    static void setTagLimit(OccurrenceTextPool &pool, quint32 limit) { pool.tagLimit = limit; }
};

namespace {

// Latin-1, wide (kept as UTF-8) and lone-surrogate texts (kept as UTF-16): each is hashed again
// from how it is stored when it goes.
QString sampleText(int i)
{
    QString text = QStringLiteral("link text %1").arg(i);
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

void expectPoolMatches(const OccurrenceTextPool &pool, const std::map<int, Held> &model, int distinct, int step)
{
    ASSERT_EQ(pool.size(), qsizetype(model.size())) << "step " << step;
    for (int i = 0; i < distinct; ++i) {
        const auto it = model.find(i);
        const std::optional<quint32> found = pool.find(sampleText(i));
        if (it == model.end()) {
            EXPECT_FALSE(found.has_value()) << "step " << step << " text " << i;
        } else {
            EXPECT_EQ(found, it->second.id) << "step " << step << " text " << i;
            EXPECT_EQ(pool.text(it->second.id), sampleText(i)) << "step " << step << " text " << i;
        }
    }
}

struct ChurnCase {
    const char *name;
    quint32 tagLimit;  // 0: as built
    quint32 seed;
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
    for (int step = 0; step < 30000; ++step) {
        // Live texts swell and shrink in waves, and now and then all go.
        const int phase = (step / 3000) % 2;
        const int text = int(rng() % kDistinct);
        const unsigned roll = rng() % 100;
        if (roll < (phase ? 35u : 65u)) {
            const QString value = sampleText(text);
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
        if (step % 2500 == 0)
            expectPoolMatches(pool, model, kDistinct, step);
        if (HasFatalFailure())
            return;
    }
    expectPoolMatches(pool, model, kDistinct, -1);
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
                                         ChurnCase{"TagsDroppedMidway", 60, 3}, ChurnCase{"Untagged", 1, 5}),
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

// A batch of a page's link texts, repeats and all: each gets the id intern gives and one user.
TEST(OccurrenceTextPool, InternManyGivesEachTextItsIdAndAUser)
{
    const QString texts[] = {
        QStringLiteral("next"), QStringLiteral("index"), QStringLiteral("next"), QString(),
        QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac"), QStringLiteral("next"), QString(QChar(0xd800)),
    };
    constexpr size_t n = std::size(texts);
    const QString *pointers[n];
    quint32 hashes[n];
    quint32 ids[n];
    for (size_t i = 0; i < n; ++i) {
        pointers[i] = &texts[i];
        hashes[i] = OccurrenceTextPool::hashOf(texts[i]);
    }
    OccurrenceTextPool pool;
    const quint32 held = pool.intern(QStringLiteral("index"));
    pool.internMany(n, pointers, hashes, ids);
    EXPECT_EQ(pool.size(), 5);
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pool.text(ids[i]), texts[i]);
        EXPECT_EQ(pool.find(texts[i]), ids[i]);
    }
    EXPECT_EQ(ids[1], held);
    EXPECT_EQ(ids[0], ids[2]);
    EXPECT_EQ(ids[0], ids[5]);

    // One user per entry of the batch: the texts go with the last of them, "index" keeps its own.
    pool.releaseMany(ids, n - 1);
    EXPECT_EQ(pool.size(), 2);
    EXPECT_EQ(pool.find(QStringLiteral("index")), held);
    pool.releaseMany(ids + n - 1, 1);
    pool.release(held);
    EXPECT_EQ(pool.size(), 0);
}

// A record taking its latest occurrence's text: one more user of the new text, one fewer of the
// old, which goes when that was its last; the same id on both sides changes nothing.
TEST(OccurrenceTextPool, ExchangeMovesAUserFromOneTextToAnother)
{
    OccurrenceTextPool pool;
    const quint32 older = pool.intern(QStringLiteral("older"));
    const quint32 newer = pool.intern(QStringLiteral("newer"));
    const OccurrenceTextPool::Exchange toNewer{newer, older};
    pool.exchangeMany(&toNewer, 1);
    EXPECT_FALSE(pool.find(QStringLiteral("older")).has_value());
    const OccurrenceTextPool::Exchange same{newer, newer};
    pool.exchangeMany(&same, 1);
    pool.release(newer);
    EXPECT_EQ(pool.find(QStringLiteral("newer")), newer);
    pool.release(newer);
    EXPECT_EQ(pool.size(), 0);
}

// A walk's exchanges made in bulk, in order: a text released by one and retained by a later one
// stays while something else holds it; kNoId leaves a side out.
TEST(OccurrenceTextPool, ExchangesInBulkKeepTheirOrder)
{
    OccurrenceTextPool pool;
    const quint32 a = pool.intern(QStringLiteral("a"));  // held by a list
    const quint32 b = pool.intern(QStringLiteral("b"));  // held by a list
    const quint32 own = pool.intern(QStringLiteral("own"));  // the record's own text only
    using X = OccurrenceTextPool::Exchange;
    const X exchanges[] = {{b, own}, {a, b}, {OccurrenceTextPool::kNoId, OccurrenceTextPool::kNoId}, {b, a}};
    pool.exchangeMany(exchanges, std::size(exchanges));
    EXPECT_FALSE(pool.find(QStringLiteral("own")).has_value());
    // a: its list's user; b: its list's and the record's.
    pool.release(a);
    EXPECT_FALSE(pool.find(QStringLiteral("a")).has_value());
    pool.release(b);
    EXPECT_EQ(pool.find(QStringLiteral("b")), b);
    pool.release(b);
    EXPECT_EQ(pool.size(), 0);
}

// Records dropped together: their releases wait for the batch's end (on this thread only), then
// count as they would have one by one; ids the pool gave out after the batch met it count too.
TEST(OccurrenceTextPool, ABatchMakesItsThreadsReleasesAtItsEnd)
{
    OccurrenceTextPool pool;
    const quint32 kept = pool.intern(QStringLiteral("kept"));
    pool.retain(kept, 2);  // three users
    const quint32 gone = pool.intern(QStringLiteral("gone"));
    pool.retain(gone);
    const quint32 other = pool.intern(QStringLiteral("other thread"));
    quint32 late = 0;
    {
        OccurrenceTextPool::ReleaseBatch batch;
        PackedIdList list;
        for (quint32 id : {kept, gone, gone, kept})
            list.append(id);
        pool.release(list);
        {
            OccurrenceTextPool::ReleaseBatch inner;
            late = pool.intern(QStringLiteral("late"));
            pool.releaseMany(&late, 1);
        }
        EXPECT_EQ(pool.size(), 4);  // nothing made yet, not even by the inner batch
        EXPECT_EQ(pool.text(gone), QStringLiteral("gone"));
        std::thread elsewhere([&] { pool.release(other); });
        elsewhere.join();
        EXPECT_FALSE(pool.find(QStringLiteral("other thread")).has_value());
    }
    EXPECT_FALSE(pool.find(QStringLiteral("gone")).has_value());
    EXPECT_FALSE(pool.find(QStringLiteral("late")).has_value());
    EXPECT_EQ(pool.find(QStringLiteral("kept")), kept);
    EXPECT_EQ(pool.size(), 1);
    pool.release(kept);
    EXPECT_EQ(pool.size(), 0);
}

// A batch that takes the last user of every text empties the pool whole; one that leaves some
// gives the dead texts' room back, and the texts left are still found and reused.
TEST(OccurrenceTextPool, ABatchEmptiesOrCompactsThePoolOnce)
{
    for (const bool keepSome : {false, true}) {
        SCOPED_TRACE(keepSome);
        OccurrenceTextPool pool;
        std::vector<quint32> ids;
        for (int i = 0; i < 20000; ++i)
            ids.push_back(pool.intern(sampleText(i)));
        const qsizetype fullBytes = pool.heapBytes();
        {
            OccurrenceTextPool::ReleaseBatch batch;
            for (size_t i = 0; i < ids.size(); ++i)
                if (!keepSome || i % 10 != 0)
                    pool.release(ids[i]);
        }
        if (!keepSome) {
            EXPECT_EQ(pool.size(), 0);
            EXPECT_EQ(pool.intern(sampleText(7)), 0u);  // ids start over
            continue;
        }
        EXPECT_EQ(pool.size(), 2000);
        EXPECT_LT(pool.heapBytes(), fullBytes);
        for (size_t i = 0; i < ids.size(); i += 10)
            EXPECT_EQ(pool.find(sampleText(int(i))), ids[i]);
        EXPECT_EQ(pool.intern(sampleText(10)), ids[10]);
    }
}
