/*
 * Tests the places where a record was found: lists of page addresses, page names, link texts and
 * nofollow flags that belong together by index. The recordWithPages helper fills the first three
 * page by page, and the tests read them back as summary texts, HTML, inspector rows, HlvnOnPage
 * fields and sort order. An OccurrenceOwner decides whether titles or addresses are shown and logs
 * what the record reports to it. Opening a page goes through the desktop services, which
 * OpenedUrls intercepts while it lives, so no browser starts.
 */
#include "HlvnOnPage.h"
#include "ScopedDefaults.h"
#include "VaraZadorirUrl.h"
#include "VaraZadorirUrlInspectorModel.h"
#include "VaraZadorirUrlOwner.h"
#include "twDataSource.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class OccurrenceOwner : public VaraZadorirUrlOwner {
public:
    // Read whenever a text is asked for, so a test can flip it on a filled record and see the
    // other form at once.
    bool titles = false;
    QStringList linkedPages;
    QList<Record> inspected;
    void addLink(const Record &record, const QString &forPage) override
    {
        // Pages are logged only when the record passed itself along, so a full list also shows
        // that the record was not null.
        if (record)
            linkedPages.append(forPage);
    }
    bool displayPageTitle() override { return titles; }
    void showInspector(const Record &record) override { inspected.append(record); }
};

}  // namespace

// Notes every URL the desktop would have been asked to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls()
    {
        // Script and file addresses are caught as well, so one opened by mistake appears in the
        // list instead of going unnoticed.
        for (const char *scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~OpenedUrls() override
    {
        // Handlers belong to the whole process, so they are taken back before this object goes
        // away.
        for (const char *scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QStringList urls;
public slots:
    // Found by its name through the meta-object, so it must stay a slot called "open". Full
    // encoding makes a space visible as %20.
    void open(const QUrl &url) { urls.append(url.toString(QUrl::FullyEncoded)); }
};

namespace {

// The pages set the number of occurrences. Titles and texts may be shorter: two pages with the
// single title "A" get the names "A" and "untitled".
VaraZadorirUrl::Ptr recordWithPages(VaraZadorirUrlOwner *owner, const QStringList &pages,
                                    const QStringList &titles = {}, const QStringList &texts = {})
{
    auto r = VaraZadorirUrl::initWithOwner(owner);
    r->setLinkUrl(QStringLiteral("http://site.example/target"), false);
    for (int i = 0; i < pages.size(); ++i) {
        // All three lists are extended on every turn, with none where there is no value. Skipping
        // an entry would shift later names and texts to the wrong page.
        r->addOnPageUrl(pages.at(i));
        r->addOnPageName(i < titles.size() ? std::optional<QString>(titles.at(i)) : std::nullopt);
        r->addOnPageLinkText(i < texts.size() ? std::optional<QString>(texts.at(i)) : std::nullopt);
    }
    return r;
}

}  // namespace

TEST(VaraZadorirUrlOccurrences, MissingPartsOfAnOccurrenceGetTheirStandInTexts)
{
    OccurrenceOwner owner;
    auto r = VaraZadorirUrl::initWithOwner(&owner);
    r->addOnPageUrl(QStringLiteral("http://site.example/a"));
    r->addOnPageName(std::nullopt);
    r->addOnPageLinkText(std::nullopt);
    r->addOnPageUrl(QStringLiteral("http://site.example/b"));
    r->addOnPageName(QStringLiteral("B page"));
    r->addOnPageLinkText(QStringLiteral(""));
    // Both none and empty text become "no url", whereas an empty link text was kept as empty
    // above. Names and texts are not added here, so those lists stay at two entries beside four
    // addresses.
    r->addOnPageUrl(std::nullopt);
    r->addOnPageUrl(QStringLiteral(""));

    EXPECT_EQ(r->getOnPageUrlArray(),
              (QStringList{"http://site.example/a", "http://site.example/b", "no url", "no url"}));
    EXPECT_EQ(r->getOnPageNameArray(), (QStringList{"untitled", "B page"}));
    EXPECT_EQ(r->getOnPageLinkTextArray(), (QStringList{"no text", ""}));
    // The owner is told the replaced text, not the value passed in.
    EXPECT_EQ(owner.linkedPages, r->getOnPageUrlArray());
    EXPECT_EQ(r->getLastOnPageUrl(), "no url");
    EXPECT_TRUE(r->isOnPage("http://site.example/b"));
    // isOnPage compares exactly, letter case included, unlike appearsOn.
    EXPECT_FALSE(r->isOnPage("http://SITE.example/b"));

    // A record made without occurrence lists keeps nothing, until a list is set whole.
    auto bare = VaraZadorirUrl::create();
    // Appending does not create a list. With none there, the value is dropped and the count stays
    // 0.
    bare->addOnPageUrl(QStringLiteral("http://site.example/a"));
    bare->addNofollow(true);
    EXPECT_EQ(bare->getOnpagecount(), 0);
    EXPECT_EQ(bare->getLastOnPageUrl(), "");
    bare->setOnPageUrl(QStringList{"http://x/"});
    EXPECT_EQ(bare->getOnpagecount(), 1);
    // Setting none removes the list again, so the next append is dropped too.
    bare->setNoFollowArray(std::nullopt);
    bare->addNofollow(true);
    EXPECT_TRUE(bare->getNofollowArray().isEmpty());
}

TEST(VaraZadorirUrlOccurrences, SummaryTextsNameOnePageOrCountThem)
{
    OccurrenceOwner urls, titles;
    // Only this owner prefers titles, which changes the address summary but not the name summary.
    titles.titles = true;
    const QString several = QStringLiteral("occurrences over more than one page");
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many.append(QStringLiteral("http://site.example/p%1").arg(i));

    struct Case {
        VaraZadorirUrlOwner *owner;
        QStringList pages;
        bool limit;
        QString url, name;
    };
    // No page gives blank, one page is named and more are counted. With the limit of 20 switched
    // on, 25 pages read ">20", while exactly 20 still read "20". A null owner behaves like one
    // that shows addresses.
    const std::vector<Case> cases = {
        {&urls, {}, false, "", ""},
        {&urls, {"http://site.example/a"}, false, "http://site.example/a", "A"},
        {&titles, {"http://site.example/a"}, false, "A", "A"},
        {nullptr, {"http://site.example/a"}, false, "http://site.example/a", "A"},
        {&urls, many, false, "25 " + several, "25 " + several},
        {&urls, many, true, ">20 " + several, ">20 " + several},
        {&urls, many.mid(0, 20), true, "20 " + several, "20 " + several},
    };
    for (const Case &c : cases) {
        // Made anew for each row and undone at its end, so a limit does not leak into the next
        // row.
        ScopedDefaults defaults{{"occurrencesLimit", 20}, {"limitOccurrences", c.limit}};
        auto r = recordWithPages(c.owner, c.pages, {"A"});
        EXPECT_EQ(r->getOnPageUrl(), c.url);
        EXPECT_EQ(r->getOnPageName(), c.name);
        EXPECT_EQ(r->getFieldByName("onpageurl"), c.url);
        // The count column ignores the limit and still says 25.
        EXPECT_EQ(r->getFieldByName("onpagecount"), QString::number(c.pages.size()));
    }
}

TEST(VaraZadorirUrlOccurrences, ListTextsFollowTheOwnersTitleChoice)
{
    OccurrenceOwner owner;
    auto r = recordWithPages(&owner, {"http://site.example/a", "http://site.example/b"}, {"A", "B"});
    // Pages are joined by a carriage return here but by a comma in getOnPagesText, so the two are
    // not interchangeable.
    EXPECT_EQ(r->getOnPages(), "http://site.example/a\rhttp://site.example/b");
    EXPECT_EQ(r->getOnPagesCSV(), "http://site.example/a\rhttp://site.example/b");
    EXPECT_EQ(r->getOnPagesText(), "http://site.example/a,http://site.example/b");
    owner.titles = true;
    EXPECT_EQ(r->getOnPagesArray(), (QStringList{"A", "B"}));
    EXPECT_EQ(r->getOnPagesText(), "A,B");
    // Stays with addresses although titles are now on; only the array and the comma text follow
    // the owner.
    EXPECT_EQ(r->getOnPages(), "http://site.example/a\rhttp://site.example/b");
    EXPECT_EQ(r->valueForKey("onpageurlarray").toStringList(), (QStringList{"A", "B"}));

    auto page = VaraZadorirUrl::initWithOwner(nullptr);
    page->setLinkUrl(QStringLiteral("http://SITE.example/a/"), false);
    EXPECT_TRUE(r->appearsOn(*page));  // letter case and one trailing "/" do not count
    page->setLinkUrl(QStringLiteral("http://site.example/c"), false);
    EXPECT_FALSE(r->appearsOn(*page));
}

TEST(VaraZadorirUrlOccurrences, OccurrenceHtmlIsEscapedShortenedAndNeverAScriptLink)
{
    OccurrenceOwner owner;
    // The address has 61 characters, so the label is cut to the first 23 and last 27. Cutting
    // happens before escaping: "&quot;" counts as one character and is not split.
    const QString longUrl = QStringLiteral("http://site.example/0123456789012345678901234567890?a=1&b=\"2\"");
    auto r = recordWithPages(&owner, {longUrl, "javascript:alert(1)", "http://site.example/<b>"},
                             {"Tom & Jerry", "<script>x</script>"});
    // The script address is written as escaped text without an anchor, so there is nothing to
    // click.
    EXPECT_EQ(r->getOnPagesHTML().toStdString(),
              "<a href = \"http://site.example/0123456789012345678901234567890?a=1&amp;b=&quot;2&quot;\" "
              "target=\"_blank\">http://site.example/012...45678901234567890?a=1&amp;b=&quot;2&quot;</a><br />"
              "javascript:alert(1)<br />"
              "<a href = \"http://site.example/&lt;b&gt;\" target=\"_blank\">http://site.example/&lt;b&gt;</a>");
    // Titles replace only the labels; the links stay. The script page still gets no anchor, and
    // the third page, added without a title, shows "untitled".
    owner.titles = true;
    EXPECT_EQ(r->getFieldByName("onpageurlhtml").toStdString(),
              "<a href = \"http://site.example/0123456789012345678901234567890?a=1&amp;b=&quot;2&quot;\" "
              "target=\"_blank\">Tom &amp; Jerry</a><br />"
              "&lt;script&gt;x&lt;/script&gt;<br />"
              "<a href = \"http://site.example/&lt;b&gt;\" target=\"_blank\">untitled</a>");
    EXPECT_EQ(VaraZadorirUrl::initWithOwner(&owner)->getOnPagesHTML(), "");
}

TEST(VaraZadorirUrlOccurrences, NofollowSummary)
{
    struct Case {
        // 0 means no flag is set, 1 that all are and 2 that they differ. An empty list counts as
        // 0, so a record without flags says "No".
        QList<bool> flags;
        int state;
        QString text;
    };
    const std::vector<Case> cases = {
        {{}, 0, "No"},         {{false}, 0, "No"},       {{true}, 1, "Yes"},
        {{true, true}, 1, "Yes"}, {{false, false, true}, 2, "mixed"}, {{true, false}, 2, "mixed"},
    };
    for (const Case &c : cases) {
        auto r = VaraZadorirUrl::initWithOwner(nullptr);
        for (bool f : c.flags)
            r->addNofollow(f);
        EXPECT_EQ(r->isNofollow(), c.state);
        EXPECT_EQ(r->getNofollow(), c.text);
        EXPECT_EQ(r->getFieldByName("nofollow"), c.text);
    }
}

TEST(VaraZadorirUrlOccurrences, OccurrenceRowsReadTheirIndexInEachList)
{
    // The lists differ on purpose: four pages and texts, one given title and, below, two flags.
    auto r = recordWithPages(nullptr, {"http://p/0", "http://p/1", "http://p/2", "http://p/3"}, {"T0"},
                             {"L0", "L1", "L2", "L3"});
    r->addNofollow(true);
    r->addNofollow(false);
    HlvnOnPage row(r, 3);
    EXPECT_EQ(row.getFieldByName("onpageurl"), "http://p/3");
    EXPECT_EQ(row.getFieldByName("linktext"), "L3");
    EXPECT_EQ(row.getFieldByName("onpagename"), "untitled");
    // Row 3 has no flag of its own, so the text is blank rather than "No".
    EXPECT_EQ(row.getFieldByName("nofollow"), "");
    // A key that is not about the occurrence is answered by the record itself.
    EXPECT_EQ(row.getFieldByName("linkurl"), "http://site.example/target");
    row.setIndex(0);
    EXPECT_EQ(row.getFieldByName("nofollow"), "Yes");
    // An index past the end gives blanks, as does a row without a record below.
    row.setIndex(9);
    EXPECT_EQ(row.getFieldByName("onpageurl"), "");
    EXPECT_EQ(HlvnOnPage().getFieldByName("onpageurl"), "");
    EXPECT_EQ(HlvnOnPage().getColour(), 0);
}

TEST(VaraZadorirUrlOccurrences, InspectorTableShowsPagesAndLinkTexts)
{
    OccurrenceOwner owner;
    auto r = recordWithPages(&owner, {"http://p/0", "http://p/1"}, {"Zero", "One"}, {"first"});
    VaraZadorirUrlInspectorModel model;
    model.setRecord(r);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "http://p/1");
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "first");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "no text");
    // Row 5 is past the end, which must give empty text and not an access outside the lists.
    EXPECT_EQ(r->tableViewObjectValueForTableColumn(0, "2", 5), "");
    owner.titles = true;
    // The record is not set again: the model asks it for the text on each call and so follows the
    // owner's switch.
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "One");
    // Alpha 0 is fully transparent, so the row gets no visible label colour.
    EXPECT_EQ(r->tableViewLabelColorForRow(0, 0).alpha(), 0);
    // The tag is passed on to the record to pick the table. Table 1 has no rows, and asking it for
    // row 0 gives empty text.
    model.setTag(1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(r->tableViewObjectValueForTableColumn(1, "1", 0), "");

    r->inspect();
    ASSERT_EQ(owner.inspected.size(), 1);
    EXPECT_EQ(owner.inspected.first(), r);
    VaraZadorirUrl::initWithOwner(nullptr)->inspect();  // no owner: nothing shown, no fault
}

TEST(VaraZadorirUrlOccurrences, VisitingOpensOnlyWebAndFileAddresses)
{
    // Has to exist before the first visit, or the address would go to the real desktop.
    OpenedUrls opened;
    auto none = VaraZadorirUrl::initWithOwner(nullptr);
    none->visitOnPage();
    EXPECT_TRUE(opened.urls.isEmpty());

    auto r = recordWithPages(nullptr, {"http://p/0", "javascript:alert(1)", "http://p/a b"});
    VaraZadorirUrlInspectorModel model;
    model.setRecord(r);
    // A double click opens its row at once; a change of selection only remembers the row, which
    // visitOnPage then opens.
    model.doubleClicked(0);
    model.selectionChanged(1);
    EXPECT_EQ(r->getLastClickedOnPage(), 1);
    model.visitOnPage();  // a script address is refused
    model.doubleClicked(2);
    // -1 stands for no selection and must not overwrite the row remembered by the double click.
    model.selectionChanged(-1);
    EXPECT_EQ(r->getLastClickedOnPage(), 2);
    r->visitLink();
    // Three addresses from four attempts on this record, in the order of the calls; the script
    // address is absent.
    EXPECT_EQ(opened.urls, (QStringList{"http://p/0", "http://p/a%20b", "http://site.example/target"}));
}

TEST(VaraZadorirUrlOccurrences, TablesSortByTheOccurrenceText)
{
    twDataSource source;
    auto one = recordWithPages(nullptr, {"http://site.example/b"});
    auto two = recordWithPages(nullptr, {"http://site.example/A"});
    auto nofollowed = recordWithPages(nullptr, {"http://site.example/c"});
    nofollowed->addNofollow(true);
    for (const auto &r : {one, two, nofollowed})
        source.add(r);
    // In ascending order /A comes before /b, although it was added second.
    source.sortByColumn("onpageurl", true, 0);
    EXPECT_EQ(source.getnthSortedItem(0), two);
    EXPECT_EQ(source.getnthSortedItem(1), one);
    // Descending order puts "Yes" before the "No" that the two records without flags report.
    source.sortByColumn("nofollow", false, 0);
    EXPECT_EQ(source.getnthSortedItem(0), nofollowed);
}

#include "VaraZadorirUrlOccurrencesTest.moc"
