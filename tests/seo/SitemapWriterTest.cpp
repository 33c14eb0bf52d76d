/*
 * Runs the sitemap writer from pages, images, rules and settings to finished XML and checks the
 * text that comes back. Whole documents of one fixture site are compared with golden files and
 * parsed; smaller tests build their own pages to check image lists, splitting, single elements and
 * the template the entries are placed in. The helpers find entries and elements by the writer's
 * exact text, so a change of indentation or tag layout affects them as well as the golden files.
 */
#include "CaseName.h"
#include "SitemapTemplate.h"
#include "SitemapTestSupport.h"
#include "SitemapWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using RecordList = SitemapWriter::RecordList;

// These two are the first half of the count keys, which expectWellFormed builds as namespace, bar
// and local name. An element in the wrong namespace is therefore not counted.
const QString kSitemapNs = SitemapTemplate::sitemapNamespace();
const QString kImageNs = SitemapTemplate::imageNamespace();

// A small site: the start page, pages with blanks, query characters and quotes in their URLs, pages
// under rules, and images shared between pages, repeated on one page, and with marked link texts.
struct FixtureStore {
    RecordList pages;
    RecordList images;
    RuleBook rules;

    FixtureStore()
    {
        // The dates cover the usual GMT form, a text that is no date, and the older form with a
        // two-digit year; the last two pages have no date at all.
        pages = {
            sitemapPage(QStringLiteral("https://example.test/"), 0, QStringLiteral("Sun, 06 Nov 1994 08:49:37 GMT")),
            sitemapPage(QStringLiteral("https://example.test/a b/page?x=1&y=<2>"), 1, QStringLiteral("not a date"),
                        QStringLiteral("monthly")),
            sitemapPage(QStringLiteral("https://example.test/it's \"quoted\""), 2,
                        QStringLiteral("Wednesday, 21-Oct-15 07:28:00 GMT")),
            sitemapPage(QStringLiteral("https://example.test/deep/rule"), 5),
            sitemapPage(QStringLiteral("https://example.test/deep/empty-rule"), 3, std::nullopt, QStringLiteral("yearly")),
        };
        rules.rules.insert(QStringLiteral("https://example.test/deep/rule"),
                           {{QStringLiteral("update"), QStringLiteral("daily")}, {QStringLiteral("priority"), QStringLiteral("0.9")}});
        // This rule has an empty update and no priority, so under the full settings the page falls
        // back on its own yearly and on the 0.2 of distance 3.
        rules.rules.insert(QStringLiteral("https://example.test/deep/empty-rule"), {{QStringLiteral("update"), QString()}});
        // Images name their pages by the address the record itself reports. Pages and images are
        // matched by text, so using the literals above would fail wherever the record holds a
        // blank or quote in another form.
        const QString home = pages[0]->getActualLinkUrl();
        const QString query = pages[1]->getActualLinkUrl();
        const QString quoted = pages[2]->getActualLinkUrl();
        const QString rule = pages[3]->getActualLinkUrl();
        // The second record names the start page twice and the third repeats its address there, so
        // repeats within one record and across records both occur. The first link text has
        // characters that XML must escape.
        images = {
            sitemapImage(QStringLiteral("https://example.test/img/a b.png"), QStringLiteral("[alt]: A <b> & c"), {home, quoted}),
            sitemapImage(QStringLiteral("https://example.test/img/logo.png"), QStringLiteral("[linked file]"), {home, query, home}),
            sitemapImage(QStringLiteral("https://example.test/img/logo.png"), QStringLiteral("another record"), {home}),
            sitemapImage(QStringLiteral("https://example.test/img/x.png"), QString(), {rule}),
        };
    }
};

SitemapSettings everything()
{
    SitemapSettings s;
    s.includeLastmod = true;
    s.includeImages = true;
    // Tag 0 or the priority None would leave the element out; these values switch both on.
    s.choices = {4, QStringLiteral("weekly"), QStringLiteral("0.5")};
    // A fixed zone keeps the dates in the golden files the same on every machine.
    s.zone = QTimeZone::utc();
    return s;
}

struct GoldenCase {
    const char *name;
    const char *file;
    std::function<SitemapSettings()> settings;
    // A page whose URL names the image namespace, as a crawled query may.
    bool namespaceInUrl = false;
};

class SitemapGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(SitemapGolden, WritesTheExpectedDocument)
{
    const GoldenCase &c = GetParam();
    FixtureStore store;
    // The added query spells out the name of the declaration. A search of the whole document for
    // it would take the prefix as declared and leave the declaration out, and the parse below
    // would then report an undeclared prefix.
    if (c.namespaceInUrl)
        store.pages.append(sitemapPage(QStringLiteral("https://example.test/?q=xmlns:image")));
    const SitemapSettings settings = c.settings();
    SitemapWriter writer(settings, &store.rules);
    const QStringList files = writer.getXMLSitemap(store.pages, store.images);
    ASSERT_EQ(files.size(), 1);
    expectGolden(QString::fromLatin1(c.file), files.first());
    // When golden files are being written nothing is compared with them, so in such a run these
    // structural checks are what still judges the output.
    const QHash<QString, int> counts = expectWellFormed(files.first(), QStringLiteral("urlset"));
    EXPECT_EQ(counts.value(kSitemapNs + QStringLiteral("|url")), store.pages.size());
    // Tests presence and not a number, because how many images are written also depends on
    // uniqueImages.
    EXPECT_EQ(counts.value(kImageNs + QStringLiteral("|image")) > 0, settings.includeImages);
}

// The first case gets the same dated pages and images as the others but leaves the options at
// their defaults, so it shows that data nobody asked for stays out of the file. The template cases
// replace the stored text and keep the other settings of everything().
const GoldenCase kGoldenCases[] = {
    {"locations only", "plain.xml",
     [] {
         SitemapSettings s;
         s.zone = QTimeZone::utc();
         return s;
     }},
    {"every element, images listed on each page", "full.xml", everything},
    {"every element, each image once", "unique-images.xml",
     [] {
         SitemapSettings s = everything();
         s.uniqueImages = true;
         return s;
     }},
    {"template without a line feed before its end tag", "template-without-line-feed.xml",
     [] {
         SitemapSettings s = everything();
         // Start and end tag touch here, so the place for the entries has to be found from the end
         // tag alone, without a line feed to go by.
         s.templateText = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><urlset xmlns=\"") + kSitemapNs +
                          QStringLiteral("\"></urlset>");
         return s;
     }},
    {"template declaring the image namespace itself", "template-declaring-images.xml",
     [] {
         SitemapSettings s = everything();
         // The prefix is declared here already. A second declaration would repeat an attribute in
         // one tag, which the XML reader reports as an error.
         s.templateText = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<urlset xmlns=\"") + kSitemapNs +
                          QStringLiteral("\" xmlns:image=\"") + kImageNs + QStringLiteral("\">\n</urlset>\n");
         return s;
     }},
    {"crawled URL naming the image namespace", "namespace-in-url.xml", everything, true},
};

INSTANTIATE_TEST_SUITE_P(FixtureStore, SitemapGolden, ::testing::ValuesIn(kGoldenCases), ByCaseName());

// ---- Images and their pages ----

// The image locations of each entry of the file, in order.
QList<QStringList> imagesByEntry(const QString &file)
{
    QList<QStringList> entries;
    // The first piece is the text before the first entry and is dropped. An entry without images
    // adds an empty list, so that positions in the result still match the entries.
    for (const QString &entry : file.split(QStringLiteral("\t<url>\n")).mid(1)) {
        QStringList locs;
        // The start tag is 11 characters long. With the tag at 0 and a one-letter address the end
        // tag is at 12, and 12 - 0 - 11 gives the length 1.
        for (qsizetype at = entry.indexOf(u"<image:loc>"); at >= 0; at = entry.indexOf(u"<image:loc>", at + 1))
            locs.append(entry.mid(at + 11, entry.indexOf(u"</image:loc>", at) - at - 11));
        entries.append(locs);
    }
    return entries;
}

// Pages are matched by their URL text: a page listed twice gets the images of that URL each time,
// whatever order an image names its pages in, and names of pages outside the sitemap are ignored.
TEST(SitemapImages, FiledUnderEveryPageWithTheirPageUrl)
{
    const QString a = QStringLiteral("https://example.test/a"), b = QStringLiteral("https://example.test/b"),
                  c = QStringLiteral("https://example.test/c");
    // The null page makes no entry, so these five items give four lists, and the second listing of
    // a is the third of them.
    const RecordList pages = {sitemapPage(a), sitemapPage(b), nullptr, sitemapPage(a), sitemapPage(c)};
    const RecordList images = {
        sitemapImage(QStringLiteral("https://example.test/1.png"), QString(), {c, a}),
        sitemapImage(QStringLiteral("https://example.test/2.png"), QString(), {b, QStringLiteral("https://example.test/gone"), b}),
        sitemapImage(QStringLiteral("https://example.test/3.png"), QString(), {a}),
        nullptr,
        sitemapImage(QStringLiteral("https://example.test/1.png"), QString(), {b, a}),
    };
    const QString one = QStringLiteral("https://example.test/1.png"), two = QStringLiteral("https://example.test/2.png"),
                  three = QStringLiteral("https://example.test/3.png");
    struct Case {
        const char *name;
        bool unique;
        QList<QStringList> expected;
    };
    // Within an entry images keep the order of the image records: b gets 2.png before 1.png
    // because only the last record files 1.png there. That record also names a again, which adds
    // nothing. With unique images the first entry to list an image keeps it, so the first a takes
    // 1.png and 3.png, b takes 2.png, and the later entries are left empty.
    const Case cases[] = {
        {"listed on each page", false, {{one, three}, {two, one}, {one, three}, {one}}},
        {"each image once", true, {{one, three}, {two}, {}, {}}},
    };
    for (const Case &c : cases) {
        SitemapSettings settings;
        settings.includeImages = true;
        settings.uniqueImages = c.unique;
        SitemapWriter writer(settings, nullptr);
        const QStringList files = writer.getXMLSitemap(pages, images);
        ASSERT_EQ(files.size(), 1) << c.name;
        EXPECT_EQ(imagesByEntry(files[0]), c.expected) << c.name;
    }
}

// ---- Splitting ----

int urlCount(const QString &file)
{
    return int(file.count(QStringLiteral("\t<url>\n")));
}

TEST(SitemapSplit, FileClosesAtFiftyThousandEntries)
{
    RecordList pages;
    // One page more than a file holds. Numbering starts at 0, so the last one is p50000.
    for (int i = 0; i < SitemapWriter::maxUrlsPerFile + 1; ++i)
        pages.append(sitemapPage(QStringLiteral("https://example.test/p%1").arg(i)));
    struct Case {
        qsizetype pages;
        QList<int> perFile;
    };
    // Exactly 50000 pages give one file, not a full one followed by an empty one; the next page
    // opens the second file.
    const Case cases[] = {{1, {1}}, {50000, {50000}}, {50001, {50000, 1}}};
    for (const Case &c : cases) {
        SitemapWriter writer(SitemapSettings{}, nullptr);
        const QStringList files = writer.getXMLSitemap(pages.first(c.pages), std::nullopt);
        QList<int> perFile;
        for (const QString &file : files)
            perFile.append(urlCount(file));
        EXPECT_EQ(perFile, c.perFile) << c.pages << " pages";
    }
    // The counts alone would not show which page was moved, so the one over the limit is looked
    // for in both files.
    SitemapWriter writer(SitemapSettings{}, nullptr);
    const QStringList files = writer.getXMLSitemap(pages, std::nullopt);
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[1].contains(QStringLiteral("<loc>https://example.test/p50000</loc>")));
    EXPECT_FALSE(files[0].contains(QStringLiteral("<loc>https://example.test/p50000</loc>")));
}

// An entry without options is its URL and 29 characters of markup; the entry that takes the file's
// entries past 10,000,000 characters is the last of its file.
TEST(SitemapSplit, FileClosesOnceLongerThanTenMillionCharacters)
{
    struct Case {
        const char *name;
        qsizetype firstEntryLength;
        QList<int> perFile;
    };
    // The length is compared after an entry has been added, and only a greater one closes the
    // file. In the first case the long entry just reaches the limit, so b still goes in and c
    // starts the next file. In the second the long entry is already over, so b and c share the
    // second file.
    const Case cases[] = {
        {"exactly the limit stays open", SitemapWriter::maxFileLength, {2, 1}},
        {"one past the limit closes", SitemapWriter::maxFileLength + 1, {1, 2}},
    };
    const QString prefix = QStringLiteral("https://example.test/");
    for (const Case &c : cases) {
        // The prefix has 21 characters, so at the limit the padding is 10,000,000 - 29 - 21 =
        // 9,999,950 letters. Plain letters need no escaping, which would lengthen the entry.
        const QString longUrl = prefix + QString(c.firstEntryLength - 29 - prefix.size(), u'a');
        const RecordList pages = {sitemapPage(longUrl), sitemapPage(prefix + QStringLiteral("b")),
                                  sitemapPage(prefix + QStringLiteral("c"))};
        SitemapWriter writer(SitemapSettings{}, nullptr);
        const QStringList files = writer.getXMLSitemap(pages, std::nullopt);
        QList<int> perFile;
        for (const QString &file : files)
            perFile.append(urlCount(file));
        EXPECT_EQ(perFile, c.perFile) << c.name;
    }
}

TEST(SitemapSplit, NoPagesGiveNoFile)
{
    SitemapWriter writer(everything(), nullptr);
    // The result is an empty list and not one document without entries, even with every option on
    // and an image at hand.
    EXPECT_TRUE(writer.getXMLSitemap({}, RecordList{sitemapImage(QStringLiteral("https://example.test/i.png"), {}, {})}).isEmpty());
}

// Unique images are written once per run, so an image listed in the first file is left out of the
// second; without the setting it is listed again.
TEST(SitemapSplit, UniqueImagesHoldAcrossFiles)
{
    RecordList pages;
    for (int i = 0; i < SitemapWriter::maxUrlsPerFile + 1; ++i)
        pages.append(sitemapPage(QStringLiteral("https://example.test/p%1").arg(i)));
    // The two pages named are p0 and p50000, which the entry limit puts into different files.
    const RecordList images = {sitemapImage(QStringLiteral("https://example.test/i.png"), QStringLiteral("i"),
                                            {pages.first()->getActualLinkUrl(), pages.last()->getActualLinkUrl()})};
    for (const bool unique : {true, false}) {
        SitemapSettings settings;
        settings.includeImages = true;
        settings.uniqueImages = unique;
        SitemapWriter writer(settings, nullptr);
        const QStringList files = writer.getXMLSitemap(pages, images);
        ASSERT_EQ(files.size(), 2);
        EXPECT_EQ(files[0].count(QStringLiteral("<image:loc>")), 1);
        EXPECT_EQ(files[1].count(QStringLiteral("<image:loc>")), unique ? 0 : 1) << "unique " << unique;
        // Without unique images the second file has an image element of its own, so it needs its
        // own declaration of the prefix; parsing it separately checks that.
        expectWellFormed(files[1], QStringLiteral("urlset"));
    }
}

// ---- Elements of one entry ----

// The text of the one element of that name in the only entry, or none.
std::optional<QString> elementOf(const QString &file, const QString &name)
{
    const QString open = u'<' + name + u'>';
    const qsizetype from = file.indexOf(open);
    // A missing element gives no value, which keeps it apart from an element that is there but
    // empty.
    if (from < 0)
        return std::nullopt;
    const qsizetype start = from + open.size();
    return file.mid(start, file.indexOf(QStringLiteral("</") + name + u'>', start) - start);
}

TEST(SitemapEntry, LastModificationIsTheLocalCalendarDate)
{
    struct Case {
        const char *header;
        bool include;
        QTimeZone zone;
        std::optional<QString> lastmod;
    };
    // Local 28 March has 23 hours, from 23:00 UTC on the 27th to 22:00 UTC on the 28th, so one
    // offset for the whole day gives wrong dates. 22:30 UTC on the 28th is 00:30 on the 29th at +2
    // but would be 23:30 on the 28th at +1.
    const QTimeZone berlin("Europe/Berlin");
    // The zone comes from the time zone data of the system. Where that is absent the Berlin cases
    // would mean nothing, so the test stops here.
    ASSERT_TRUE(berlin.isValid());
    // The zone is applied before the time of day is dropped: 20:00 GMT at +10 is 06:00 on the 7th,
    // and 03:00 GMT at -10 is 17:00 on the 5th. The 1969 cases lie around the epoch: 23:30 GMT is
    // second -1800, and a division that rounds towards zero would turn it into 1 January 1970. One
    // hour further east it is second 1800, which really is that day.
    const Case cases[] = {
        {"Sun, 06 Nov 1994 20:00:00 GMT", true, QTimeZone(0), QStringLiteral("1994-11-06")},
        {"Sun, 06 Nov 1994 20:00:00 GMT", true, QTimeZone(10 * 3600), QStringLiteral("1994-11-07")},
        {"Sun, 06 Nov 1994 03:00:00 GMT", true, QTimeZone(-10 * 3600), QStringLiteral("1994-11-05")},
        {"Sun, 06 Nov 1994 23:30:00 +0200", true, QTimeZone(0), QStringLiteral("1994-11-06")},
        {"Sun Nov  6 08:49:37 1994", true, QTimeZone(0), QStringLiteral("1994-11-06")},
        {"Sunday, 06-Nov-94 08:49:37 GMT", true, QTimeZone(0), QStringLiteral("1994-11-06")},
        {"Wed, 31 Dec 1969 23:30:00 GMT", true, QTimeZone(0), QStringLiteral("1969-12-31")},
        {"Wed, 31 Dec 1969 23:30:00 GMT", true, QTimeZone(3600), QStringLiteral("1970-01-01")},
        // Berlin changes from +1 to +2 at 01:00 UTC on 28 March 2021.
        {"Sat, 27 Mar 2021 22:30:00 GMT", true, berlin, QStringLiteral("2021-03-27")},
        {"Sat, 27 Mar 2021 23:30:00 GMT", true, berlin, QStringLiteral("2021-03-28")},
        {"Sun, 28 Mar 2021 00:30:00 GMT", true, berlin, QStringLiteral("2021-03-28")},
        {"Sun, 28 Mar 2021 22:30:00 GMT", true, berlin, QStringLiteral("2021-03-29")},
        {"Sun, 28 Mar 2021 21:30:00 GMT", true, berlin, QStringLiteral("2021-03-28")},
        {"Sun, 06 Nov 1994 08:49:37 GMT", false, QTimeZone(0), std::nullopt},
        {"last week", true, QTimeZone(0), std::nullopt},
    };
    for (const Case &c : cases) {
        SitemapSettings settings;
        settings.includeLastmod = c.include;
        settings.zone = c.zone;
        SitemapWriter writer(settings, nullptr);
        // Each date twice: the second is answered from what the first learnt of its day.
        const QStringList files = writer.getXMLSitemap(
            {sitemapPage(QStringLiteral("https://example.test/"), 0, QString::fromLatin1(c.header)),
             sitemapPage(QStringLiteral("https://example.test/again"), 0, QString::fromLatin1(c.header))},
            std::nullopt);
        ASSERT_EQ(files.size(), 1);
        // elementOf takes the first match, so without this cut the check for the second entry
        // would read the first entry again.
        const QString second = files.first().mid(files.first().indexOf(QStringLiteral("/again<")));
        EXPECT_EQ(elementOf(files.first(), QStringLiteral("lastmod")), c.lastmod) << c.header << " in " << c.zone.id().toStdString();
        EXPECT_EQ(elementOf(second, QStringLiteral("lastmod")), c.lastmod) << c.header << " again";
    }
}

TEST(SitemapEntry, ChangeFrequencyAndPriorityFollowPopupsRulesAndPage)
{
    struct Case {
        const char *name;
        SitemapChoices choices;
        std::optional<QVariantMap> rule;
        std::optional<QString> ownFrequency;
        int distance;
        std::optional<QString> changefreq;
        std::optional<QString> priority;
    };
    const QString daily = QStringLiteral("daily");
    const QVariantMap fullRule = {{QStringLiteral("update"), daily}, {QStringLiteral("priority"), QStringLiteral("0.9")}};
    const QVariantMap emptyUpdate = {{QStringLiteral("update"), QString()}};
    const SitemapChoices weekly = {4, QStringLiteral("weekly"), QStringLiteral("0.5")};
    // Tag 0 and None are decided first and drop the element even when a rule has a value. After
    // that a frequency comes from the rule, then the page, then the popup, where an empty update
    // counts as absent. A priority comes from the rule and otherwise from the distance; the
    // popup's 0.5 is not used as a value, as the page at distance 2 with 0.3 shows.
    const Case cases[] = {
        {"no change frequency on tag 0 whatever the rule says", {0, QStringLiteral("weekly"), QStringLiteral("0.5")},
         fullRule, QStringLiteral("monthly"), 0, std::nullopt, QStringLiteral("0.9")},
        {"no priority on None whatever the rule says", {4, QStringLiteral("weekly"), QStringLiteral("None")}, fullRule,
         std::nullopt, 0, daily, std::nullopt},
        {"rule wins", weekly, fullRule, QStringLiteral("monthly"), 3, daily, QStringLiteral("0.9")},
        {"empty rule update passes to the page", weekly, emptyUpdate, QStringLiteral("monthly"), 1,
         QStringLiteral("monthly"), QStringLiteral("0.5")},
        {"empty rule update and no page frequency give the popup", weekly, emptyUpdate, std::nullopt, 2,
         QStringLiteral("weekly"), QStringLiteral("0.3")},
        {"no rule, page frequency", weekly, std::nullopt, QStringLiteral("never"), 0, QStringLiteral("never"),
         QStringLiteral("1.0")},
        {"no rule, deep page", weekly, std::nullopt, std::nullopt, 7, QStringLiteral("weekly"), QStringLiteral("0.2")},
    };
    for (const Case &c : cases) {
        RuleBook rules;
        const QString url = QStringLiteral("https://example.test/page");
        // With no rule the book stays empty and the lookup finds nothing, which is a different
        // path from a rule whose update is empty.
        if (c.rule)
            rules.rules.insert(url, *c.rule);
        SitemapSettings settings;
        settings.choices = c.choices;
        SitemapWriter writer(settings, &rules);
        const QStringList files = writer.getXMLSitemap({sitemapPage(url, c.distance, std::nullopt, c.ownFrequency)}, std::nullopt);
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(elementOf(files.first(), QStringLiteral("changefreq")), c.changefreq) << c.name;
        EXPECT_EQ(elementOf(files.first(), QStringLiteral("priority")), c.priority) << c.name;
    }
}

TEST(SitemapEntry, ImageTitleDropsTheParserMarkersOnly)
{
    struct Case {
        const char *linkText;
        const char *title;
    };
    // Markers are cut out wherever they stand, but only in this exact case. Nothing is trimmed, so
    // the blank after the first marker stays in the title.
    const Case cases[] = {
        {"[alt]: a lake at dawn", " a lake at dawn"},
        {"[linked file]", ""},
        {"before[alt]:middle[linked file]after", "beforemiddleafter"},
        {"  plain text  ", "  plain text  "},
        {"[ALT]: case matters", "[ALT]: case matters"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SitemapWriter::imageTitle(QString::fromUtf8(c.linkText)), QString::fromUtf8(c.title)) << c.linkText;
}

// ---- Templates ----

TEST(SitemapTemplateTest, EntriesGoBeforeTheEndTagAndNeverIntoAnotherTag)
{
    struct Case {
        const char *name;
        std::optional<QString> stored;
        const char *head;
        const char *tail;
    };
    // Head and tail are the texts before and after the place for the entries, and a line feed
    // directly before the end tag belongs to the tail. The spaced form counts only when no proper
    // end tag is found, so in the fourth case it stays in the head. The last case has its match at
    // position 0, which must not be taken for no match.
    const Case cases[] = {
        {"end tag after a line feed", QStringLiteral("<urlset>\n</urlset>"), "<urlset>", "\n</urlset>"},
        {"end tag right after the start tag", QStringLiteral("<urlset></urlset>"), "<urlset>", "</urlset>"},
        {"spaced end tag", QStringLiteral("<urlset>\n</ urlset>"), "<urlset>", "\n</ urlset>"},
        {"proper end tag first", QStringLiteral("<urlset>\n</ urlset>\n</urlset>"), "<urlset>\n</ urlset>", "\n</urlset>"},
        {"end tag at the very start", QStringLiteral("</urlset><!-- x -->"), "", "</urlset><!-- x -->"},
    };
    for (const Case &c : cases) {
        const SitemapTemplate t = SitemapTemplate::make(c.stored, false);
        EXPECT_EQ(t.head(), QString::fromUtf8(c.head)) << c.name;
        EXPECT_EQ(t.tail(), QString::fromUtf8(c.tail)) << c.name;
    }
}

TEST(SitemapTemplateTest, BuiltInTemplateStandsInForAnUnusableOne)
{
    // The third text does have an end tag, but with the blank after the name; the accepted spaced
    // form has it before the name.
    const std::optional<QString> unusable[] = {std::nullopt, QString(), QStringLiteral("<urlset>no end</urlset >")};
    const QString builtIn = SitemapTemplate::builtIn();
    for (const std::optional<QString> &stored : unusable) {
        const SitemapTemplate t = SitemapTemplate::make(stored, false);
        EXPECT_EQ(t.head() + t.tail(), builtIn) << stored.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_EQ(t.tail(), QStringLiteral("\n</urlset>"));
    }
    // The tail checked above begins with the last of these five line feeds, so the end tag has a
    // line of its own and nothing follows it.
    EXPECT_EQ(builtIn.count(u'\n'), 5);
    EXPECT_FALSE(builtIn.endsWith(u'\n'));
}

TEST(SitemapTemplateTest, ImageNamespaceIsDeclaredInTheStartTag)
{
    struct Case {
        const char *name;
        const char *stored;
        const char *expectedHead;
    };
    const QByteArray declaration = "\n\txmlns:image=\"" + kImageNs.toUtf8() + "\"\n";
    // Only the start tag of urlset is searched for an existing declaration, so one named in a
    // comment does not count. Without such a tag the head is left as it is, since there is nowhere
    // to put the attribute.
    const Case cases[] = {
        {"declared before the closing bracket", "<urlset a=\"1\">\n</urlset>", "<urlset a=\"1\"\n\txmlns:image=\"NS\"\n>"},
        {"already declared", "<urlset xmlns:image=\"x\">\n</urlset>", "<urlset xmlns:image=\"x\">"},
        {"declared only in a comment", "<!-- xmlns:image --><urlset>\n</urlset>", "<!-- xmlns:image --><urlset\n\txmlns:image=\"NS\"\n>"},
        {"no start tag", "<set>\n</urlset>", "<set>"},
    };
    for (const Case &c : cases) {
        const SitemapTemplate t = SitemapTemplate::make(QString::fromUtf8(c.stored), true);
        QString expected = QString::fromUtf8(c.expectedHead);
        // The short NS keeps the table readable. Heads that expect no added declaration do not
        // contain this text and pass through unchanged.
        expected.replace(QStringLiteral("\n\txmlns:image=\"NS\"\n"), QString::fromUtf8(declaration));
        EXPECT_EQ(t.head(), expected) << c.name;
    }
}

} // namespace
