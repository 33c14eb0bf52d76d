// Compact storage of the occurrence lists: the packed id lists and the shared text pools.

#include "OccurrenceTextPool.h"
#include "PackedIdList.h"
#include "VaraZadorirUrl.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<quint32> decoded(const PackedIdList &list)
{
    std::vector<quint32> out;
    list.forEach([&](quint32 id) { out.push_back(id); });
    return out;
}

}  // namespace

TEST(PackedIdList, KeepsEveryIdInOrder)
{
    std::vector<quint32> longRun;
    for (quint32 i = 0; i < 200; ++i)
        longRun.push_back((i * 7919u) % 1000u);
    const struct {
        const char *name;
        std::vector<quint32> ids;
    } cases[] = {
        {"empty", {}},
        {"one", {42}},
        {"repeats", {5, 5, 5, 5}},
        {"falling and extremes", {0xffffffffu, 0, 0x80000000u, 1, 0x7fffffffu, 0xfffffffeu}},
        // Entries 31, 32 and 33 sit on both sides of a whole-written id.
        {"across strides", std::vector<quint32>(longRun.begin(), longRun.begin() + 33)},
        {"long", longRun},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PackedIdList list;
        for (quint32 id : c.ids)
            list.append(id);
        ASSERT_EQ(list.size(), qsizetype(c.ids.size()));
        EXPECT_EQ(decoded(list), c.ids);
        for (size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ(list.at(qsizetype(i)), c.ids[i]) << "at " << i;
        }
        if (!c.ids.empty()) {
            EXPECT_EQ(list.last(), c.ids.back());
        }
        list.squeeze();
        EXPECT_EQ(decoded(list), c.ids);
        list.clear();
        EXPECT_TRUE(list.isEmpty());
        EXPECT_TRUE(decoded(list).empty());
    }
}

TEST(PackedIdList, CloseIdsTakeAboutAByteEach)
{
    PackedIdList list;
    for (quint32 i = 0; i < 1000; ++i)
        list.append(100000 + i / 3);
    list.squeeze();
    EXPECT_LT(list.heapBytes(), 1200);
}

TEST(PackedIdList, RepeatedIdsComeBackInPlace)
{
    // Runs of 1, 2, 3, 129 (a two-byte count) and 300, past several strides of runs.
    std::vector<quint32> mixed;
    const quint32 lengths[] = {1, 2, 3, 129, 300};
    for (quint32 i = 0; i < 90; ++i)
        mixed.insert(mixed.end(), lengths[i % 5], 1000 + (i * 13u) % 50u);
    std::vector<quint32> extremes;
    for (quint32 id : {0xffffffffu, 0u, 0xffffffffu, 0x80000000u})
        extremes.insert(extremes.end(), 70, id);
    const struct {
        const char *name;
        std::vector<quint32> ids;
    } cases[] = {
        {"one long run", std::vector<quint32>(1000, 42)},
        {"runs of every length", mixed},
        {"extremes repeated", extremes},
        {"run after single ids", {1, 2, 3, 3, 3, 3, 4, 5, 5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PackedIdList list;
        for (quint32 id : c.ids)
            list.append(id);
        ASSERT_EQ(list.size(), qsizetype(c.ids.size()));
        EXPECT_EQ(decoded(list), c.ids);
        for (size_t i = 0; i < c.ids.size(); ++i) {
            ASSERT_EQ(list.at(qsizetype(i)), c.ids[i]) << "at " << i;
        }
        EXPECT_EQ(list.last(), c.ids.back());
        list.squeeze();
        PackedIdList copy(list);
        copy.append(c.ids.back());
        copy.append(7);
        std::vector<quint32> longer = c.ids;
        longer.push_back(c.ids.back());
        longer.push_back(7);
        EXPECT_EQ(decoded(copy), longer);
        EXPECT_EQ(copy.at(qsizetype(longer.size() - 2)), c.ids.back());
        EXPECT_EQ(decoded(list), c.ids);
    }
    PackedIdList same;
    for (int i = 0; i < 100000; ++i)
        same.append(9);
    same.squeeze();
    EXPECT_LT(same.heapBytes(), 32);
}

TEST(PackedIdList, ShortListsMoveBetweenPlaceAndBlock)
{
    // Ids of one to five bytes, so that lists cross the eight bytes kept in place at every length.
    const quint32 sizes[] = {5, 300, 70000, 20000000, 0xf0000000u};
    for (quint32 n = 0; n <= 12; ++n) {
        SCOPED_TRACE(n);
        std::vector<quint32> ids;
        for (quint32 i = 0; i < n; ++i)
            ids.push_back(sizes[(i * 3 + n) % 5] + (i % 2));
        PackedIdList list;
        for (quint32 id : ids)
            list.append(id);
        EXPECT_EQ(decoded(list), ids);
        list.squeeze();
        EXPECT_EQ(decoded(list), ids);
        for (size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(list.at(qsizetype(i)), ids[i]) << "at " << i;
        }
        PackedIdList copy(list);
        copy.append(0xffffffffu);
        copy.append(0xffffffffu);
        std::vector<quint32> longer = ids;
        longer.push_back(0xffffffffu);
        longer.push_back(0xffffffffu);
        EXPECT_EQ(decoded(copy), longer);
        EXPECT_EQ(decoded(list), ids);
        PackedIdList moved(std::move(copy));
        moved.squeeze();
        EXPECT_EQ(decoded(moved), longer);
        EXPECT_EQ(moved.last(), 0xffffffffu);
    }
    // One id, however often repeated, needs no heap block.
    PackedIdList flags;
    for (int i = 0; i < 5000; ++i)
        flags.append(0);
    flags.squeeze();
    EXPECT_EQ(flags.heapBytes(), 0);
    EXPECT_EQ(flags.at(4999), 0u);
}

TEST(PackedIdList, CopiesAndMovesKeepEveryId)
{
    std::vector<quint32> ids;
    for (quint32 i = 0; i < 100; ++i)
        ids.push_back(1000 + (i * 37u) % 300u);
    PackedIdList source;
    for (quint32 id : ids)
        source.append(id);
    // The copy grows on its own, past the stride where a whole id and its offset are written.
    PackedIdList copy(source);
    for (quint32 i = 0; i < 40; ++i)
        copy.append(5000 + i);
    EXPECT_EQ(decoded(source), ids);
    std::vector<quint32> longer = ids;
    for (quint32 i = 0; i < 40; ++i)
        longer.push_back(5000 + i);
    EXPECT_EQ(decoded(copy), longer);
    for (size_t i = 0; i < longer.size(); i += 7) {
        EXPECT_EQ(copy.at(qsizetype(i)), longer[i]) << "at " << i;
    }

    PackedIdList assigned;
    assigned.append(1);
    assigned = copy;
    EXPECT_EQ(decoded(assigned), longer);
    PackedIdList moved(std::move(assigned));
    EXPECT_EQ(decoded(moved), longer);
    EXPECT_EQ(moved.at(qsizetype(longer.size() - 1)), longer.back());
    moved = PackedIdList(source);
    EXPECT_EQ(decoded(moved), ids);
    const PackedIdList empty;
    moved = empty;
    EXPECT_TRUE(decoded(moved).empty());
    moved.append(7);
    EXPECT_EQ(moved.at(0), 7u);
}

TEST(OccurrenceTextPool, ArenaGivesBackGoneTextsAndKeepsTheRest)
{
    OccurrenceTextPool pool;
    std::vector<quint32> ids;
    std::vector<QString> texts;
    // Enough bytes that the arena is compacted while texts go; wide texts need an even offset.
    for (int i = 0; i < 6000; ++i) {
        QString text = QStringLiteral("link text number %1 ").arg(i).repeated(1 + i % 3);
        if (i % 5 == 0)
            text += QString::fromUtf8("æ¥");
        if (i % 7 == 0)
            text = QString(i % 2 ? 1 : 2, QChar(u'x')) + text;  // shifts the parity of the offsets
        if (i % 11 == 0)
            text += QChar(0xdbff);  // kept as UTF-16 units, at an even offset
        texts.push_back(text);
        ids.push_back(pool.intern(text));
    }
    const qsizetype full = pool.heapBytes();
    for (int i = 0; i < 6000; ++i)
        if (i % 4 != 0)
            pool.release(ids[size_t(i)]);
    EXPECT_LT(pool.heapBytes(), full);
    for (int i = 0; i < 6000; i += 4) {
        EXPECT_EQ(pool.text(ids[size_t(i)]), texts[size_t(i)]) << i;
        EXPECT_EQ(pool.find(texts[size_t(i)]), ids[size_t(i)]) << i;
    }
    EXPECT_FALSE(pool.find(texts[1]).has_value());
    // A text met again after its first copy went gets a live id.
    const quint32 again = pool.intern(texts[1]);
    EXPECT_EQ(pool.text(again), texts[1]);
    pool.release(again);
    for (int i = 0; i < 6000; i += 4)
        pool.release(ids[size_t(i)]);
    EXPECT_EQ(pool.size(), 0);
    EXPECT_FALSE(pool.find(texts[0]).has_value());
    const quint32 fresh = pool.intern(texts[2]);
    EXPECT_EQ(pool.text(fresh), texts[2]);
    EXPECT_EQ(pool.find(texts[2]), fresh);
}

TEST(OccurrenceTextPool, EqualTextsShareOneIdUntilTheLastUserGoes)
{
    OccurrenceTextPool pool;
    const QString page = QStringLiteral("http://h/page.html");
    const quint32 a = pool.intern(page);
    // The same buffer, an equal text in another buffer, and a different text.
    EXPECT_EQ(pool.intern(page), a);
    EXPECT_EQ(pool.intern(QString::fromLatin1("http://h/page.html")), a);
    const quint32 b = pool.intern(QStringLiteral("http://h/other.html"));
    EXPECT_NE(b, a);
    EXPECT_EQ(pool.size(), 2);

    PackedIdList users;
    users.append(a);
    users.append(a);
    pool.release(users);
    EXPECT_EQ(pool.text(a), page);
    pool.release(a);
    EXPECT_FALSE(pool.find(page).has_value());
    EXPECT_EQ(pool.text(a), QString());
    EXPECT_EQ(pool.text(b), QStringLiteral("http://h/other.html"));
    // A later text is not mistaken for the one that went, though it may reuse its id.
    const quint32 c = pool.intern(QStringLiteral("http://h/third.html"));
    EXPECT_EQ(pool.text(c), QStringLiteral("http://h/third.html"));
    const quint32 again = pool.intern(page);
    EXPECT_EQ(pool.find(page), again);
    EXPECT_EQ(pool.size(), 3);
}

TEST(OccurrenceTextPool, TextsComeBackExactly)
{
    OccurrenceTextPool pool;
    const QString texts[] = {
        QString(),
        QStringLiteral("plain ascii"),
        QString::fromUtf8("caf\xc3\xa9 \xc2\xbb"),                  // Latin-1 beyond ASCII
        QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac \xe2\x86\x92"),  // wide
        QString(QChar(0xd800)) + QStringLiteral("lone surrogate"),
        QStringLiteral("ends on a lone surrogate ") + QChar(0xdc00),
        QString::fromUtf8("pair \xf0\x9f\x98\x80 and \xe2\x80\x94 dash"),  // four- and three-byte UTF-8
        QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac"),  // a shorter text inside the wide one
    };
    for (const QString &text : texts) {
        const quint32 id = pool.intern(text);
        EXPECT_EQ(pool.text(id), text);
        EXPECT_EQ(pool.find(text), id);
    }
    // "café" in Latin-1 and in a wide form differ from their neighbours.
    EXPECT_FALSE(pool.find(QString::fromUtf8("caf\xc3\xa9 \xc2\xbc")).has_value());
}

TEST(OccurrenceTextPool, FindsEveryTextAfterManyComeAndGo)
{
    OccurrenceTextPool pool;
    std::vector<quint32> ids;
    for (int i = 0; i < 3000; ++i)
        ids.push_back(pool.intern(QStringLiteral("link text %1").arg(i)));
    for (int i = 0; i < 3000; i += 2)
        pool.release(ids[size_t(i)]);
    EXPECT_EQ(pool.size(), 1500);
    for (int i = 0; i < 3000; ++i) {
        const std::optional<quint32> found = pool.find(QStringLiteral("link text %1").arg(i));
        if (i % 2 == 0) {
            EXPECT_FALSE(found.has_value()) << i;
        } else {
            EXPECT_EQ(found, ids[size_t(i)]) << i;
        }
    }
}

TEST(OccurrenceStorage, RecordsSharingTextsKeepThemWhenOneGoes)
{
    const QString page = QStringLiteral("http://h/shared-page.html");
    VaraZadorirUrl::Ptr kept = VaraZadorirUrl::initWithOwner(nullptr);
    {
        VaraZadorirUrl::Ptr gone = VaraZadorirUrl::initWithOwner(nullptr);
        for (const VaraZadorirUrl::Ptr &r : {gone, kept}) {
            r->addOnPageUrl(page);
            r->addOnPageName(QStringLiteral("Shared title"));
            r->addOnPageLinkText(QStringLiteral("Shared text"));
        }
    }
    kept->addOnPageUrl(page);
    EXPECT_EQ(kept->getOnPageUrlArray(), (QStringList{page, page}));
    EXPECT_EQ(kept->onPageNameAt(0), QStringLiteral("Shared title"));
    EXPECT_EQ(kept->onPageLinkTextAt(0), QStringLiteral("Shared text"));
    EXPECT_EQ(kept->onPageLinkTextAt(1), QString());
    EXPECT_TRUE(kept->isOnPage(page));
    EXPECT_FALSE(kept->isOnPage(QStringLiteral("http://h/SHARED-page.html")));
    EXPECT_TRUE(kept->hasTitle(QStringLiteral("Shared title")));
    EXPECT_EQ(kept->getLastOnPageUrl(), page);
    EXPECT_FALSE(kept->nofollowAt(0).has_value());
}

// A walk that interns a page's URL and title once and adds whole occurrences must leave the same
// lists as the one-by-one adds, and its holds on the texts must end with the records.
TEST(OccurrenceTextPool, WholeOccurrencesMatchOneByOneAddsAndGiveTheirTextsBack)
{
    OccurrenceTextPool &urls = OccurrenceTextPool::pageUrls();
    OccurrenceTextPool &names = OccurrenceTextPool::pageNames();
    const QString pageA = QStringLiteral("http://whole.example/a-%1").arg(quintptr(&urls));
    const QString pageB = QStringLiteral("http://whole.example/b-%1").arg(quintptr(&urls));
    const struct {
        QString page;
        QString title;
        QString text;
        bool nofollow;
    } occurrences[] = {
        {pageA, QStringLiteral("Title A"), QStringLiteral("first"), false},
        {pageA, QStringLiteral("Title A"), QStringLiteral("second \u2192"), true},
        {pageB, QStringLiteral("Title B"), QStringLiteral("first"), false},
    };
    {
        const auto oneByOne = VaraZadorirUrl::initWithOwner(nullptr);
        const auto whole = VaraZadorirUrl::initWithOwner(nullptr);
        for (const auto &o : occurrences) {
            oneByOne->addOnPageUrl(o.page);
            oneByOne->addOnPageName(o.title);
            oneByOne->addOnPageLinkText(o.text);
            oneByOne->addNofollow(o.nofollow);
            const quint32 url = urls.intern(o.page);
            const quint32 name = names.intern(o.title);
            whole->addOccurrence(url, name, o.text, o.nofollow);
            urls.release(url);
            names.release(name);
        }
        EXPECT_EQ(whole->getOnPageUrlArray(), oneByOne->getOnPageUrlArray());
        EXPECT_EQ(whole->getOnPageNameArray(), oneByOne->getOnPageNameArray());
        EXPECT_EQ(whole->getOnPageLinkTextArray(), oneByOne->getOnPageLinkTextArray());
        EXPECT_EQ(whole->getOnpagecount(), 3);
        EXPECT_EQ(whole->isNofollow(), 2);
        EXPECT_EQ(whole->nofollowAt(1), std::optional<bool>(true));
        // A record without occurrence lists keeps nothing, and takes no hold.
        const auto bare = VaraZadorirUrl::create();
        const quint32 url = urls.intern(pageA);
        bare->addOccurrence(url, url, QStringLiteral("x"), false);
        urls.release(url);
        EXPECT_EQ(bare->getOnpagecount(), 0);
    }
    EXPECT_FALSE(urls.find(pageA).has_value());
    EXPECT_FALSE(urls.find(pageB).has_value());
}

// The record's link text lives in the link-text pool beside its occurrences: it must read back as
// set (none and "" kept apart), outlive the occurrences' holds, and go with the record.
TEST(OccurrenceTextPool, RecordLinkTextReadsBackAndGoesWithTheRecord)
{
    OccurrenceTextPool &texts = OccurrenceTextPool::linkTexts();
    const QString text = QStringLiteral("record text %1").arg(quintptr(&texts));
    const QString wide = QStringLiteral("wide \u2192 %1").arg(quintptr(&texts));
    {
        const auto bare = VaraZadorirUrl::create();
        EXPECT_TRUE(bare->getLinkText().isNull());
        const auto record = VaraZadorirUrl::initWithOwner(nullptr);
        EXPECT_FALSE(record->getLinkText().isNull());
        EXPECT_TRUE(record->getLinkText().isEmpty());
        const struct {
            std::optional<QString> set;
            QString expected;
        } steps[] = {
            {text, text},
            {std::nullopt, text},  // none keeps the text
            {wide, wide},
            {QString(u""_qs), QString()},
            {text, text},
        };
        for (const auto &step : steps) {
            record->setLinkText(step.set);
            EXPECT_EQ(record->getLinkText(), step.expected);
            EXPECT_FALSE(record->getLinkText().isNull());
        }
        EXPECT_FALSE(texts.find(wide).has_value());
        // A whole occurrence sets the text; the occurrence list and the record each hold it.
        const quint32 page = OccurrenceTextPool::pageUrls().intern(QStringLiteral("http://record.example/"));
        record->addOccurrence(page, page, wide, false);
        record->addOccurrence(page, page, text, false);
        record->addOccurrence(page, page, text, false);  // the record's own text again
        OccurrenceTextPool::pageUrls().release(page);
        EXPECT_EQ(record->getLinkText(), text);
        EXPECT_EQ(record->getOnPageLinkTextArray(), QStringList({wide, text, text}));
        record->addOccurrence(page, page, QString(u""_qs), false);
        EXPECT_TRUE(record->getLinkText().isEmpty());
        EXPECT_FALSE(record->getLinkText().isNull());
        record->setLinkText(text);
        record->setOnPageLinkText(QStringList());
        EXPECT_EQ(record->getLinkText(), text);
        EXPECT_TRUE(record->contains(QStringLiteral("RECORD TEXT")));
    }
    EXPECT_FALSE(texts.find(text).has_value());
    EXPECT_FALSE(texts.find(wide).has_value());
}

// A page's title lives in the page-title pool with the occurrences' copies of it: it reads back as
// set (none, "" and text kept apart, "" never making page facts) and goes with the record.
TEST(OccurrenceTextPool, PageTitleReadsBackAndGoesWithTheRecord)
{
    OccurrenceTextPool &names = OccurrenceTextPool::pageNames();
    const QString title = QStringLiteral("Title \u2014 %1").arg(quintptr(&names));
    {
        const auto record = VaraZadorirUrl::initWithOwner(nullptr);
        record->setLinkPageTitle(QString(u""_qs));
        EXPECT_TRUE(record->getLinkPageTitle().isNull());  // "" alone makes no page facts
        const struct {
            std::optional<QString> set;
            QString expected;
            bool null;
        } steps[] = {
            {title, title, false},
            {std::nullopt, title, false},
            {QString(u""_qs), QString(), false},
            {title, title, false},
        };
        for (const auto &step : steps) {
            record->setLinkPageTitle(step.set);
            EXPECT_EQ(record->getLinkPageTitle(), step.expected);
            EXPECT_EQ(record->getLinkPageTitle().isNull(), step.null);
        }
        // An occurrence's hold on the same title ends first; the record's stays.
        const quint32 held = names.intern(title);
        names.release(held);
        EXPECT_EQ(record->getLinkPageTitle(), title);
        EXPECT_TRUE(names.find(title).has_value());
    }
    EXPECT_FALSE(names.find(title).has_value());
}

// Canonical URLs live in their own pool: each record holds one user of its text, a new text
// replaces the old one's user, and the text goes with the last record naming it.
TEST(OccurrenceTextPool, CanonicalUrlsComeBackAndGoWithTheirLastRecord)
{
    struct Case {
        const char *name;
        QString text;
    };
    const Case cases[] = {
        {"ascii", QStringLiteral("https://example.org/docs/page.html")},
        {"latin-1", QStringLiteral("https://example.org/caf\u00e9.html")},
        {"beyond latin-1", QStringLiteral("https://example.org/\u20ac/\U0001F600.html")},
        {"lone surrogate", QStringLiteral("https://example.org/") + QChar(0xd800) + QStringLiteral(".html")},
    };
    OccurrenceTextPool &pool = OccurrenceTextPool::canonicalUrls();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = pool.size();
        VaraZadorirUrl::Ptr first = VaraZadorirUrl::initWithOwner(nullptr);
        VaraZadorirUrl::Ptr second = VaraZadorirUrl::initWithOwner(nullptr);
        first->setCanonical(c.text);
        second->setCanonical(c.text);
        EXPECT_EQ(first->getCanonical(), c.text);
        EXPECT_EQ(second->getCanonical(), c.text);
        EXPECT_EQ(pool.size(), before + 1);

        first->setCanonical(std::nullopt);  // none keeps the text
        EXPECT_EQ(first->getCanonical(), c.text);
        first->setCanonical(QString(u""_qs));
        EXPECT_EQ(first->getCanonical(), QString(u""_qs));
        EXPECT_EQ(second->getCanonical(), c.text);
        second.reset();
        EXPECT_FALSE(pool.find(c.text).has_value());
        EXPECT_EQ(pool.size(), before);
    }
    VaraZadorirUrl::Ptr plain = VaraZadorirUrl::initWithOwner(nullptr);
    plain->setCanonical(QString(u""_qs));
    EXPECT_EQ(plain->getCanonical(), QString(u""_qs));
}

// Giving back the lists' room for growth keeps every occurrence, and the lists grow again after.
TEST(PackedIdList, RecordListsSqueezedKeepEveryOccurrenceAndGrowAgain)
{
    VaraZadorirUrl::Ptr link = VaraZadorirUrl::initWithOwner(nullptr);
    OccurrenceTextPool &urls = OccurrenceTextPool::pageUrls();
    OccurrenceTextPool &names = OccurrenceTextPool::pageNames();
    const auto add = [&](int page, const QString &text, bool nofollow) {
        const quint32 url = urls.intern(QStringLiteral("http://h/p%1.html").arg(page));
        const quint32 name = names.intern(QStringLiteral("Page %1").arg(page));
        link->addOccurrence(url, name, text, nofollow);
        urls.release(url);
        names.release(name);
    };
    for (int page = 0; page < 300; ++page)
        add(page / 3, page % 7 ? QStringLiteral("same text") : QStringLiteral("text %1").arg(page), page % 11 == 0);
    const QStringList urlsBefore = link->getOnPageUrlArray();
    const QStringList namesBefore = link->getOnPageNameArray();
    const QStringList textsBefore = link->getOnPageLinkTextArray();
    const QList<bool> flagsBefore = link->getNofollowArray();

    link->squeezeOccurrences();
    EXPECT_EQ(link->getOnPageUrlArray(), urlsBefore);
    EXPECT_EQ(link->getOnPageNameArray(), namesBefore);
    EXPECT_EQ(link->getOnPageLinkTextArray(), textsBefore);
    EXPECT_EQ(link->getNofollowArray(), flagsBefore);

    add(500, QStringLiteral("after"), true);
    EXPECT_EQ(link->getOnpagecount(), 301);
    EXPECT_EQ(link->onPageUrlAt(300), QStringLiteral("http://h/p500.html"));
    EXPECT_EQ(link->onPageNameAt(300), QStringLiteral("Page 500"));
    EXPECT_EQ(link->onPageLinkTextAt(300), QStringLiteral("after"));
    EXPECT_EQ(link->nofollowAt(300), std::optional<bool>(true));
    EXPECT_EQ(link->onPageLinkTextAt(150), textsBefore.at(150));
    VaraZadorirUrl::Ptr empty = VaraZadorirUrl::create();
    empty->squeezeOccurrences();  // no lists: nothing to do
    EXPECT_EQ(empty->getOnpagecount(), 0);
}
