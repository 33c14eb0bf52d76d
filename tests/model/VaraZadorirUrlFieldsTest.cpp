/*
 * Checks how a record turns its stored values into column texts, numbers and sort values looked up
 * by key, and how its derived getters work out sizes, depth, file kinds and dates. A test builds a
 * record, fills it through setters and reads the result back through getFieldByName,
 * getFieldAsNumberByName or a direct getter. Records with a null owner serve where no outside
 * answer is needed; where a RecordTestOwner is passed, it is declared before the record so that it
 * outlives it. Expectations sit mainly in tables whose key or input is printed on failure. The
 * last test changes the process-wide default locale and puts it back at its end.
 */
#include "RecordTestOwner.h"
#include "VaraZadorirUrl.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <functional>

namespace {

// Literals are decoded as UTF-8, so the two bytes \xc3\xa9 in a table row become one character.
QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// Sets nothing but the byte size, which is enough for the image quantity and weight columns. The
// images need no owner.
VaraZadorirUrl::Ptr imageOf(int bytes)
{
    const auto image = VaraZadorirUrl::initWithOwner(nullptr);
    image->setFileSize(bytes);
    return image;
}

}  // namespace

TEST(VaraZadorirUrlFields, NewRecordColumnTextsAndNumbers)
{
    const auto r = VaraZadorirUrl::initWithOwner(nullptr);
    // A zero redirect count and the -1 of an unmeasured word count both read as blank text, and an
    // unknown or empty key gives the same blank instead of failing.
    for (const char *key : {"wordcount", "validatorerrors", "validatorwarnings", "redirectcount", "responsetime",
                            "loadtime", "imageqty", "imageweight", "keywordstuffed", "Status", "nonsense", "",
                            "totalocurrences", "onpageurlarray"})
        EXPECT_EQ(r->getFieldByName(q(key)), q("")) << key;
    // The number lookup hands out the raw -1 that marks a value not yet known, while the text
    // lookup above hides it.
    for (const char *key : {"wordcount", "validatorerrors", "validatorwarnings"})
        EXPECT_EQ(r->getFieldAsNumberByName(q(key)), -1.0f) << key;
    // Unknown keys and keys that only have a text, such as linkurl, answer 0 as a number.
    for (const char *key : {"nonsense", "totalOcurrences", "status", "linkurl"})
        EXPECT_EQ(r->getFieldAsNumberByName(q(key)), 0.0f) << key;
    // These four show their zero, unlike the blank columns above, so "0" and blank are not
    // interchangeable between columns.
    EXPECT_EQ(r->getFieldByName(q("distance")), q("0"));
    EXPECT_EQ(r->getFieldByName(q("filesize")), q("0kb"));
    EXPECT_EQ(r->getFieldByName(q("linkcount")), q("0"));
    EXPECT_EQ(r->getFieldByName(q("onpagecount")), q("0"));
}

TEST(VaraZadorirUrlFields, ColumnKeysAsTextAndNumber)
{
    RecordTestOwner owner;
    const auto r = VaraZadorirUrl::initWithOwner(&owner);
    r->setLinkUrl(q("http://h.com/a"), false);
    r->setRedir(q("http://h.com/b"));
    // The count is stored under the redirect target, not the link. The linkcount row reads 7 only
    // because the record asks with its effective address, /b.
    owner.linkCounts.insert(q("http://h.com/b"), 7);
    r->setStatus(q("301 moved permanently"));
    r->setDistanceFromHome(3);
    // 5000 / 1024 is 4.88 and 3000 / 1024 is 2.93; both are cut, not rounded, giving "4kb" and
    // "2kb" below.
    r->setFileSize(5000);
    r->setFileSizeCompressed(3000);
    r->setResponseTimeInterval(0.25);
    r->setLoadTimeInterval(1.5);
    r->setWordCount(120);
    r->setRedirectCount(2);
    // A count set to 0 must show as "0". Only the unset -1 is blank.
    r->setValidatorErrors(0);
    r->setSpellingCount(4);
    r->setGrammarCount(5);
    r->setKeywordStuffed(true);
    r->setHeadContainsNoFollow(true);
    r->setHeadContainsNoIndex(true);
    r->setSearchTerms(QStringList{q("x"), q("y")});
    r->setLinkPageTitle(q("Title"));
    // Leading tabs carry the heading level: none for h1, one for h2, two for h3. The h2 and h3
    // columns keep the tabs in their text, and the headings column lists only the top level.
    r->setHeadings(QStringList{q("Main"), q("\tSub"), q("\t\tDeep"), q("Other")});
    // Two images of 1536 bytes make the two roundings differ: together 3072 bytes are 3 kb, but
    // cut one by one they give 1 + 1 = 2.
    r->addLinkedImage(imageOf(1536));
    r->addLinkedImage(imageOf(1536));
    // A null image is dropped, so the quantity stays 2 and the flattened array has two entries.
    r->addLinkedImage(nullptr);
    r->setTargetLastModified(q("Wed, 21 Oct 2015 07:28:00 GMT"));

    // Every row is read both as text and as number. A key may have only the text side: distance
    // and distancefromhome both show "3", but only the second has the number 3.
    const struct {
        const char *key;
        const char *text;
        float number;
    } cases[] = {
        {"linkurl", "http://h.com/a", 0},
        {"redir", "http://h.com/b", 0},
        {"actualurl", "http://h.com/b", 0},
        {"status", "301 moved permanently", 0},
        {"distancefromhome", "3", 3},
        {"distance", "3", 0},
        {"filesize", "4kb", 4},
        {"filesizecompressed", "2kb", 2},
        {"responsetime", "0.25", 0.25f},
        {"loadtime", "1.5", 1.5f},
        {"wordcount", "120", 120},
        {"redirectcount", "2", 2},
        {"validatorerrors", "0", 0},
        {"spelling", "4", 4},
        {"grammar", "5", 5},
        {"keywordstuffed", "YES", 0},
        {"robots", "nofollow,noindex", 0},
        {"searchterms", "x, y", 0},
        {"linkpagetitle", "Title", 0},
        {"headings", "Main, Other", 0},
        {"h1", "Main, Other", 0},
        {"h2", "\tSub", 0},
        {"h3", "\t\tDeep", 0},
        {"h4", "", 0},
        {"imageqty", "2", 2},
        {"imageweight", "3 kb", 2},  // one rounding for the text, per image for the number
        {"linkcount", "7", 7},
        {"internallinkcount", "0", 0},
        {"lastmodified", "2015-10-21", 0},
        {"linkurlhtml", "<a href=\"http://h.com/a\" target=\"_blank\">http://h.com/a</a>", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(r->getFieldByName(q(c.key)), q(c.text)) << c.key;
        // Exact comparison of floats works here because 0.25, 1.5 and the small whole numbers have
        // exact binary forms.
        EXPECT_EQ(r->getFieldAsNumberByName(q(c.key)), c.number) << c.key;
    }
    EXPECT_EQ(r->getTotalImageWeightAsNumber(), 2.0f);
    EXPECT_EQ(r->getFlattenedLinkedImagesArray().size(), 2);

    // The sort values answer the accessor of the key; keys without one answer nothing.
    EXPECT_EQ(r->valueForKey(q("linkurl")).toString(), q("http://h.com/a"));
    EXPECT_EQ(r->valueForKey(q("linkcount")).toString(), q("7"));
    EXPECT_FALSE(r->valueForKey(q("h1")).isValid());
    // The status is set by now, so the invalid answer shows that keys are matched with their
    // letter case.
    EXPECT_FALSE(r->valueForKey(q("Status")).isValid());
}

TEST(VaraZadorirUrlFields, TotalOccurrencesHasTwoSpellings)
{
    RecordTestOwner owner;
    const auto r = VaraZadorirUrl::initWithOwner(&owner);
    r->setLinkUrl(q("http://h.com/shoes/red-shoes"), false);
    // The address is the only text set, and "shoes" occurs in it twice, as a path segment and
    // inside "red-shoes". The later expectations mean nothing without a count, hence the
    // assertion.
    ASSERT_TRUE(r->countSEOTerm(q("shoes")));
    // The text lookup knows only totalOcurrences and the number lookup only totalocurrences. Each
    // answers the other spelling with its default, so changing a key in one place can empty a
    // column.
    EXPECT_EQ(r->getFieldByName(q("totalOcurrences")), q("2"));
    EXPECT_EQ(r->getFieldAsNumberByName(q("totalOcurrences")), 0.0f);
    EXPECT_EQ(r->getFieldByName(q("totalocurrences")), q(""));
    EXPECT_EQ(r->getFieldAsNumberByName(q("totalocurrences")), 2.0f);
}

TEST(VaraZadorirUrlFields, ShortenedUrlsAndEscapedLinks)
{
    // 13 characters of prefix plus 37 letters give exactly 50, the longest address that is
    // returned whole.
    const QString fifty = q("http://h.com/") + QString(37, u'a');
    const QString fiftyOne = fifty + q("b");
    ASSERT_EQ(fifty.size(), 50);
    EXPECT_EQ(VaraZadorirUrl::truncateURLByAddingElipsisInMiddle(fifty), fifty);
    const QString shortened = VaraZadorirUrl::truncateURLByAddingElipsisInMiddle(fiftyOne);
    // 23 characters from the front and 27 from the back are kept, so 51 characters lose just one
    // and gain three dots: 23 + 3 + 27 = 53, longer than the input.
    EXPECT_EQ(shortened, fiftyOne.left(23) + q("...") + fiftyOne.right(27));
    EXPECT_EQ(shortened.size(), 53);

    const auto r = VaraZadorirUrl::initWithOwner(nullptr);
    // Without a redirect the anchor is still written, with an empty target and label.
    EXPECT_EQ(r->getFieldByName(q("linkredirhtml")), q("<a href=\"\" target=\"_blank\"></a>"));
    // The quote and angle brackets would end the href attribute early if written raw, so they must
    // be escaped in both the attribute and the label.
    r->setLinkUrl(q("http://h.com/\"><script>&"), false);
    EXPECT_EQ(r->getLinkUrlHTML(),
              q("<a href=\"http://h.com/&quot;&gt;&lt;script&gt;&amp;\" target=\"_blank\">"
                "http://h.com/&quot;&gt;&lt;script&gt;&amp;</a>"));
}

TEST(VaraZadorirUrlFields, DepthSizesAndDerivedGetters)
{
    // The smaller distance wins, but a stored value of 0 or below gives way to the next one: 5
    // then 3 gives 3, 3 then 7 stays 3, while 0 then 5 gives 5 and -2 then 4 gives 4.
    const struct {
        int first;
        int second;
        int expected;
    } depths[] = {{0, 5, 5}, {5, 3, 3}, {3, 7, 3}, {3, 0, 0}, {0, 9, 9}, {-2, 4, 4}};
    for (const auto &d : depths) {
        const auto r = VaraZadorirUrl::initWithOwner(nullptr);
        r->setDistanceFromHome(d.first);
        r->setDistanceFromHome(d.second);
        EXPECT_EQ(r->getDistanceFromHome(), d.expected) << d.first << " then " << d.second;
    }

    const auto r = VaraZadorirUrl::initWithOwner(nullptr);
    // One byte short of 2 KB, so anything but rounding down would show 2.
    r->setFileSize(2047);
    r->setFileSizeCompressed(2047);
    EXPECT_EQ(r->getFileSizeInBytes(), 2047);
    EXPECT_EQ(r->getFileSizeInKBytes(), 1);
    EXPECT_EQ(r->getFileSizeCompressed(), q("1kb"));
    r->setHeadings(QStringList{q("x")});
    // Passing none takes the list away altogether; the h1 text must then be empty rather than read
    // a list that is gone.
    r->setHeadings(std::nullopt);
    EXPECT_FALSE(r->getHeadings().has_value());
    EXPECT_EQ(r->getH1s(), q(""));

    // An image needs a full known extension in any letter case after a non-empty name: PHOTO.JPG
    // counts, while a.jpgx, a.jp and .png do not. The PDF test is looser and accepts doc.pdfx. A
    // trailing slash does not hide the extension, as dir/a.gif/ shows.
    const struct {
        const char *url;
        bool image;
        bool pdf;
        qint64 depth;
    } urls[] = {
        {"http://h.com/dir/file.html", false, false, 2},
        {"http://h.com/dir/", false, false, 1},
        {"http://h.com/", false, false, 0},
        {"http://h.com", false, false, 0},
        {"http://h.com/PHOTO.JPG", true, false, 1},
        {"http://h.com/a.jpeg", true, false, 1},
        {"http://h.com/a.svg", false, false, 1},
        {"http://h.com/doc.pdfx", false, true, 1},
        {"http://h.com/my dir/a b.gif", true, false, 2},  // depth through the encoded form
        {"\x01\x02", false, false, 0},
        {"http://h.com/a.PnG", true, false, 1},
        {"http://h.com/dir/a.gif/", true, false, 2},
        {"http://h.com/a.jpgx", false, false, 1},
        {"http://h.com/a.jp", false, false, 1},
        {"http://h.com/.png", false, false, 1},
        {"http://h.com/a.", false, false, 1},
        {"http://h.com/a.j\xc3\xa9g", false, false, 1},
        {"x.png", true, false, 0},
        {"png", false, false, 0},
        {"http://h.com/dir.png/x", false, false, 2},
        {"http://h.com/a.tar.gif", true, false, 1},
        {"http://h.com/a.jpeg5", false, false, 1},
        {"http://h.com/a.b/.gif", false, false, 2},
    };
    for (const auto &u : urls) {
        const auto rec = VaraZadorirUrl::initWithOwner(nullptr);
        rec->setLinkUrl(q(u.url), false);
        EXPECT_EQ(rec->getIsImage(), u.image) << u.url;
        EXPECT_EQ(rec->getIsPDF(), u.pdf) << u.url;
        // Depth counts path parts after the root: /dir/file.html has 2, /dir/ has 1, and a bare
        // host or text that is no URL has 0.
        EXPECT_EQ(rec->getDirectoryDepth(), u.depth) << u.url;
    }

    // Three HTTP date forms and the ISO form reduce to the same day. An impossible day such as 31
    // Feb gives blank instead of rolling over into March.
    const struct {
        const char *header;
        const char *date;
    } dates[] = {
        {"Wed, 21 Oct 2015 07:28:00 GMT", "2015-10-21"},
        {"Wednesday, 21-Oct-15 07:28:00 GMT", "2015-10-21"},
        {"Wed Oct 21 07:28:00 2015", "2015-10-21"},
        {"2015-10-21T07:28:00Z", "2015-10-21"},
        {"yesterday-ish", ""},
        {"", ""},
        {"Wed, 31 Feb 2015 07:28:00 GMT", ""},
    };
    for (const auto &d : dates) {
        const auto rec = VaraZadorirUrl::initWithOwner(nullptr);
        EXPECT_EQ(rec->getLastmodified(), q(""));
        rec->setTargetLastModified(q(d.header));
        EXPECT_EQ(rec->getLastmodified(), q(d.date)) << d.header;
    }
}

// Counts few records set are kept in blocks made on first use: whatever makes the block first, the
// unset counts read as before (-1, shown blank, for a record made with an owner; 0 for a bare one).
TEST(VaraZadorirUrlFields, UnsetCountsSurviveTheirBlockBeingMadeByAnotherField)
{
    // The touch takes a plain reference so that one lambda can be run on both kinds of record; the
    // "nothing" row is the baseline.
    struct Case {
        const char *name;
        std::function<void(VaraZadorirUrl &)> touch;
    };
    const Case cases[] = {
        {"nothing", [](VaraZadorirUrl &) {}},
        {"title", [](VaraZadorirUrl &r) { r.setLinkPageTitle(q("A page")); }},
        {"keywords", [](VaraZadorirUrl &r) { r.setKeywords(q("a, b")); }},
        {"meta refresh", [](VaraZadorirUrl &r) { r.setMetaRefresh(q("http://h/next")); }},
        {"redirect", [](VaraZadorirUrl &r) { r.incRedirectCount(); }},
        {"clicked row", [](VaraZadorirUrl &r) { r.setLastClickedOnPage(2); }},
        {"canonical", [](VaraZadorirUrl &r) { r.setCanonical(q("http://h/")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both records lack an owner. What differs is the initialiser: initWithOwner puts in the
        // -1 marks, create leaves zeros.
        const auto owned = VaraZadorirUrl::initWithOwner(nullptr);
        const auto bare = VaraZadorirUrl::create();
        c.touch(*owned);
        c.touch(*bare);
        for (const char *key : {"wordcount", "validatorerrors", "validatorwarnings"}) {
            EXPECT_EQ(owned->getFieldByName(q(key)), q("")) << key;
            EXPECT_EQ(owned->getFieldAsNumberByName(q(key)), -1.0f) << key;
            EXPECT_EQ(bare->getFieldAsNumberByName(q(key)), 0.0f) << key;
        }
        // Set values come back, and the redirect count starts again at 0 for each check.
        owned->setWordCount(0);
        owned->setValidatorErrors(4);
        owned->setValidatorWarnings(0);
        owned->incRedirectCount();
        EXPECT_EQ(owned->getWordCount(), 0);
        EXPECT_EQ(owned->getValidatorErrors(), 4);
        EXPECT_EQ(owned->getValidatorWarnings(), 0);
        // The "redirect" row has already raised the count once in its touch, so it stands at 2
        // there and at 1 in the other rows.
        EXPECT_GE(owned->getRedirectCount(), 1);
        owned->resetRedirectCount();
        EXPECT_EQ(owned->getRedirectCount(), 0);
        EXPECT_EQ(owned->getFieldByName(q("redirectcount")), q(""));
    }
}

// The whole KB follow the bytes stored, rounding down.
TEST(VaraZadorirUrlFields, FileSizeInKBytesFollowsTheBytes)
{
    // 1023 and 1024 sit on either side of the first whole KB, and 1 << 30 checks a size near the
    // top of the int range.
    const struct {
        int bytes;
        int kb;
    } cases[] = {{0, 0}, {1023, 0}, {1024, 1}, {5000, 4}, {1 << 30, 1 << 20}};
    for (const auto &c : cases) {
        const auto r = VaraZadorirUrl::initWithOwner(nullptr);
        r->setFileSize(c.bytes);
        EXPECT_EQ(r->getFileSizeInBytes(), c.bytes);
        EXPECT_EQ(r->getFileSizeInKBytes(), c.kb) << c.bytes;
        EXPECT_EQ(r->getFieldByName(q("filesize")), QString::number(c.kb) + q("kb")) << c.bytes;
    }
}

// A send stamps the record with the moment in the medium date and time styles of the user's locale:
// an abbreviated month without weekday, the time with seconds.
TEST(VaraZadorirUrlFields, SentRequestStampsTheMediumDateAndTime)
{
    const struct {
        const char *locale;
        // The one group captures the year. The loose ".?" before AM or PM accepts whichever space
        // character the locale data uses there.
        const char *pattern;
    } cases[] = {
        {"en_US", R"(^[A-Z][a-z]{2} \d{1,2}, (\d{4}) \d{1,2}:\d{2}:\d{2}.?[AP]M$)"},
        {"en_GB", R"(^\d{1,2} [A-Z][a-z]{2} (\d{4}) \d{2}:\d{2}:\d{2}$)"},
        {"de_DE", R"(^\d{1,2}\. \w{3}\.? (\d{4}) \d{2}:\d{2}:\d{2}$)"},
    };
    // A default-constructed QLocale takes the current default, which is needed again after the
    // loop.
    const QLocale saved;
    for (const auto &c : cases) {
        QLocale::setDefault(QLocale(q(c.locale)));
        const auto r = VaraZadorirUrl::initWithOwner(nullptr);
        // Read before the stamp is made: if the year turns in between, the stamp is one year
        // later, which is why the check is "at least". The Unicode option below lets \w match
        // letters such as the umlaut in a German month.
        const int year = QDate::currentDate().year();
        r->setSentRequest();
        const QRegularExpressionMatch match =
            QRegularExpression(q(c.pattern), QRegularExpression::UseUnicodePropertiesOption).match(r->getTimestamp());
        ASSERT_TRUE(match.hasMatch()) << c.locale << ": " << r->getTimestamp().toStdString();
        EXPECT_GE(match.captured(1).toInt(), year) << c.locale;
    }
    QLocale::setDefault(saved);
}
