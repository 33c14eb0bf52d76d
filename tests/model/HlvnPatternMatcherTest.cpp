/*
 * Covers matching a term against text, counting terms, and the searches a record makes in its
 * address, link text, status, title and archived copy. The last two tests work on disk: they place
 * a file under the name derived from the record's address and let the record find it. The work
 * folder is shared state, so what they change there is undone at the end.
 */
#include "HlvnPatternMatcher.h"
#include "StderrCapture.h"
#include "ScopedDefaults.h"
#include "VaraZadorirUrl.h"
#include "WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

}  // namespace

TEST(HlvnPatternMatcher, WildcardsAndEndMark)
{
    const struct {
        const char *text;
        const char *pattern;
        bool matches;
    } cases[] = {
        {"ABC", "abc", true},
        {"ABC", "a*c", false},
        {"xaybzc", "a*b*c", true},
        {"xAybzc", "a*b*c", false},
        {"/manual/page.html", "/manual/", true},
        {"/shop/index.php", "/*.php$", true},
        {"/shop/index.php?x=1", "/*.php$", false},
        {"banana", "*na$", true},
        {"banana", "*ba$", false},
        {"anything", "*", true},
        {"", "*", true},
        {"page.PHP", "php$", false},  // pieces respect case
        {"a.php", "php$", true},
        {"a/b", "a**b", true},
        {"ab", "b*a", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HlvnPatternMatcher::string(q(c.text), q(c.pattern)), c.matches) << c.text << " ~ " << c.pattern;
}

TEST(HlvnPatternMatcher, CountingIgnoresCaseAndCountsOverlaps)
{
    // The matches start at positions 0 and 1 and share the middle letter.
    EXPECT_EQ(VaraZadorirUrl::countOcurrencesOfString(q("aa"), q("aAa")), 2);
    EXPECT_EQ(VaraZadorirUrl::countOcurrencesOfString(q(""), q("abc")), 0);
    EXPECT_EQ(VaraZadorirUrl::countOcurrencesOfString(q("x"), q("")), 0);
    // The counts of the list are added up: "a" once and "aa" twice give 3.
    EXPECT_EQ(VaraZadorirUrl::countOcurrencesOfString(q("a"), QStringList{q("a"), q("aa")}), 3);
    EXPECT_EQ(VaraZadorirUrl::countOcurrencesOfString(q("a"), QStringList{}), 0);
}

// The terms are found in turn in the address, the link text and the status, without regard to
// case. The empty term finds nothing here, although a plain HlvnDataObject answers true to it.
TEST(HlvnPatternMatcher, RecordTermTests)
{
    const auto r = VaraZadorirUrl::initWithOwner(nullptr);
    r->setLinkUrl(q("http://h.com/Shop/index.php"), false);
    r->setLinkText(q("Buy Now"));
    r->setStatus(q("404 not found"));
    const struct {
        const char *term;
        bool found;
    } terms[] = {{"shop", true}, {"buy now", true}, {"NOT FOUND", true}, {"", false}, {"cart", false}};
    for (const auto &t : terms)
        EXPECT_EQ(r->contains(q(t.term)), t.found) << t.term;

    EXPECT_TRUE(r->linkContainsOneOfTheseTerms({q("nothing"), q("/*.php$")}));
    EXPECT_FALSE(r->linkContainsOneOfTheseTerms({}));
    EXPECT_FALSE(r->linkContainsOneOfTheseTerms({q("*.html$")}));
    // No body: no content term matches.
    EXPECT_FALSE(r->dataContainsOneOfTheseTerms({q("*")}).has_value());
    // A record without an address matches no term, not even "*", which the matcher itself accepts
    // for empty text.
    EXPECT_FALSE(VaraZadorirUrl::create()->linkContainsOneOfTheseTerms({q("*")}));
}

TEST(HlvnPatternMatcher, TermCountsLeaveTheHeadOutOfTheArchiveCount)
{
    const QString folder = WorkFolder::archive();
    ASSERT_FALSE(folder.isEmpty());
    const auto name = VaraZadorirUrl::archiveFileNameFor(q("http://h.com/a/b.html"));
    ASSERT_TRUE(name);
    // The slash inside the path is escaped, so every page is a single file directly in the archive
    // folder and no subfolders are needed.
    EXPECT_EQ(*name, q("a%2Fb.html"));
    // The home page has one name whatever the scheme; ".." is a name that stays in the folder.
    EXPECT_EQ(VaraZadorirUrl::archiveFileNameFor(q("http://h.com/")), q("index.html"));
    EXPECT_EQ(VaraZadorirUrl::archiveFileNameFor(q("https://h.com/")), q("index.html"));
    EXPECT_EQ(VaraZadorirUrl::archiveFileNameFor(q("http://h/..")), q("%2E%2E"));
    EXPECT_FALSE(VaraZadorirUrl::archiveFileNameFor(q("a b c \x01")));

    QFile file(folder + u'/' + *name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The word stands twice in the title and once in the paragraph. The title is counted from the
    // record, so the archive count must leave the head out: 2 + 1 = 3, where counting the whole
    // file would give 2 + 3 = 5.
    file.write("<title>Widget widget</title><p>one more WIDGET</p>");
    // Closed before the record reads it, so that the buffered text is on disk.
    file.close();

    const auto r = VaraZadorirUrl::initWithOwner(nullptr);
    r->setLinkUrl(q("http://h.com/a/b.html"), false);
    r->setLinkPageTitle(q("Widget widget"));
    ASSERT_TRUE(r->fileLocationForArchive());
    EXPECT_TRUE(r->archiveContainsOneOfTheseTerms({q("absent"), q("more")}));
    EXPECT_FALSE(r->archiveContainsOneOfTheseTerms({q("absent")}));
    EXPECT_TRUE(r->countSEOTerm(q("widget")));
    EXPECT_EQ(r->getOcurrencesInTitle(), 2);
    EXPECT_EQ(r->getOcurrencesInArchive(), 1);
    EXPECT_EQ(r->getTotalOccurrences(), 3);

    // Without an archived copy the archive counts nothing.
    const auto other = VaraZadorirUrl::initWithOwner(nullptr);
    other->setLinkUrl(q("http://h.com/none.html"), false);
    other->setLinkText(q("widget"));
    EXPECT_FALSE(other->countSEOTerm(q("widget")));  // link text is counted but not in the total
    EXPECT_EQ(other->getOcurrencesInLinkText(), 1);
    // The folder is not private to this test, so the file would otherwise be found by later ones.
    QFile::remove(folder + u'/' + *name);
}

// The archived copy is looked for only where pages were archived: without a work folder or without its
// "archive" folder the answer is none, no folder is made and nothing is logged (a term search runs
// this for every page).
TEST(HlvnPatternMatcher, ArchiveLocationMakesAndLogsNothingWithoutAnArchive)
{
    enum class Folders { None, WorkOnly, ArchiveWithoutFile, ArchiveWithFile };
    const struct {
        const char *name;
        Folders folders;
        bool found;
        bool logged;
    } cases[] = {
        {"no work folder", Folders::None, false, false},
        {"work folder without archive", Folders::WorkOnly, false, false},
        {"archive without the page", Folders::ArchiveWithoutFile, false, true},
        {"archive with the page", Folders::ArchiveWithFile, true, false},
    };
    const QString saved = WorkFolder::root();
    // Logging is turned on so that an empty log means something; the row with an archive but no
    // page shows that the line does appear.
    ScopedDefaults defaults{{"verbosity", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // A path below the temporary folder that does not exist yet, so a folder made by the
        // lookup would be noticed at the end of the row.
        const QString root = dir.path() + q("/work");
        const QString archive = root + q("/archive");
        if (c.folders != Folders::None) {
            ASSERT_TRUE(QDir().mkpath(c.folders == Folders::WorkOnly ? root : archive));
        }
        if (c.folders == Folders::ArchiveWithFile) {
            // The file stays empty, as its existence is all the lookup needs.
            QFile file(archive + q("/a%2Fb.html"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        WorkFolder::setRootForTesting(root);
        const auto r = VaraZadorirUrl::initWithOwner(nullptr);
        r->setLinkUrl(q("http://h.com/a/b.html"), false);

        // Capturing starts after the set-up, so the text read below comes from the lookup alone.
        StderrCapture log;
        const std::optional<QString> path = r->fileLocationForArchive();
        const QString lines = log.text();
        EXPECT_EQ(path.has_value(), c.found);
        if (path) {
            EXPECT_EQ(*path, archive + q("/a%2Fb.html"));
        }
        EXPECT_EQ(lines.contains(q("no archive file at")), c.logged) << lines.toStdString();
        if (!c.logged) {
            EXPECT_EQ(lines, QString());
        }
        // The folders must be just those the row created, which shows that looking for a copy
        // makes none.
        EXPECT_EQ(QFileInfo::exists(root), c.folders != Folders::None);
        EXPECT_EQ(QFileInfo::exists(archive), c.folders != Folders::None && c.folders != Folders::WorkOnly);
    }
    WorkFolder::setRootForTesting(saved);
}
