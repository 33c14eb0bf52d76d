/*
 * Checks how crawled pages are kept in a flat archive folder and how that folder is saved, either
 * copied as it stands or converted into a tree that can be browsed. The first part maps stored
 * names to tree paths by table. The second takes difficult addresses through the whole chain:
 * stored name, archived file, tree page and rewritten link. The last part runs the save command
 * with a prepared config and panel answer, which have to be set before the call. Results are
 * mostly judged by listing real files below the fixture's work folder, so stray files show up as
 * well as missing ones.
 */
#include "PageArchive.h"
#include "ArchiveName.h"
#include "CaseName.h"
#include "HlvnParser.h"
#include "HubResultsFixture.h"
#include "LinkRelativizer.h"
#include "StderrCapture.h"
#include "SummaryReport.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace {

QString q(const char *text) { return QString::fromUtf8(text); }

// ASSERT_TRUE leaves only the function it stands in, so after a failed open the test is marked as
// failed but the caller carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file gives a marker text, which a comparison with an empty page cannot mistake
    // for a match.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every file below the folder, as paths relative to it, sorted.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    // Hidden and system entries are included so that names starting with a dot are listed too.
    // Without the FollowSymlinks flag the iterator does not enter linked folders, so a link back
    // to a parent cannot make it run on.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// ---- Converted paths ----

struct ConvertCase {
    const char *name;
    const char *stored;
    const char *path;
    // Number of folders above the page in its tree, which is also the number of "../" steps from
    // the page back to the root: "help.old/notes/index.html" has 2, the home page 0.
    int depth;
};

class ConvertedPath : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertedPath, FollowsTheStoredName)
{
    const ArchiveName::Converted c = ArchiveName::convertedPath(q(GetParam().stored));
    EXPECT_EQ(c.path, q(GetParam().path));
    EXPECT_EQ(c.depth, GetParam().depth);
}

// A "%2F" in the stored name parts folders in the tree. Traced for "dir%2Flist.php?a=1&b=2": the
// folder is "dir", the "?" turns into "q", the "&" into "a", and ".html" is added, giving
// "dir/list.phpqa=1ab=2.html". A last part without an extension becomes a folder holding
// index.html. Empty parts vanish, and ".." is written as "%2E%2E" so that it names a folder and
// does not climb.
const ConvertCase kConverted[] = {
    {"folder", "blog%2F", "blog/index.html", 1},
    {"name without extension", "about", "about/index.html", 1},
    {"php page", "dir%2Fpage.php", "dir/page.html", 1},
    {"php query", "dir%2Flist.php?a=1&b=2", "dir/list.phpqa=1ab=2.html", 1},
    {"asp query", "shop%2Fitem.asp?id=4", "shop/item.aspqid=4.html", 1},
    {"image", "img%2Flogo.png", "img/logo.png", 1},
    {"dot in a folder", "help.old%2Fnotes", "help.old/notes/index.html", 2},
    {"home page", "index.html", "index.html", 0},
    {"php folder keeps its name", "a.php%2Fb.php", "a.php/b.html", 1},
    {"dot names from elsewhere", "..%2F..%2Fx", "%2E%2E/%2E%2E/x/index.html", 3},
    {"empty segments", "%2F%2Fa%2F%2Fb.html", "a/b.html", 1},
};
INSTANTIATE_TEST_SUITE_P(Archive, ConvertedPath, ::testing::ValuesIn(kConverted), ByCaseName{});

// ---- Hostile addresses ----

const char *const kHostileUrls[] = {
    "http://example.com/../../../../etc/passwd",
    "http://example.com/a/%2e%2e/%2E%2E/%2e%2e/x",
    "http://example.com/..%2F..%2F..%2Fescape",
    "http://example.com//abs//path",
    "http://example.com/a%00b",
    "http://example.com/..%5C..%5Cwin",
    "http://example.com/./.hidden",
    "http://example.com:8080/port/page.html",
    "http://user:pw@example.com/user/",
    "http://example.com/?q=/../../x",
    "http://example.com/%2E%2E/",
    "http://example.com/a b/c\"d'e<f>.html",
};

// Adds addresses that are awkward by their length: 400 letters in one part, 40 nested folders, and
// 300 letters that take two bytes each in UTF-8. Each is longer than 255 bytes, so its stored name
// cannot simply be the address with its slashes coded.
QStringList hostileUrls()
{
    QStringList urls;
    for (const char *url : kHostileUrls)
        urls << q(url);
    urls << q("http://example.com/") + QString(400, u'x');
    urls << q("http://example.com/") + q("folder/").repeated(40) + q("end.html");
    urls << q("http://example.com/") + QString(300, QChar(0xE9));
    return urls;
}

class PageArchiveTest : public HubResultsTest {};

TEST_F(PageArchiveTest, HostileAddressesStayInsideTheArchiveAndTheTree)
{
    HubSide side;
    const QStringList urls = hostileUrls() << q("http://example.com/");
    for (const QString &url : urls) {
        SCOPED_TRACE(url.toStdString());
        const std::optional<QString> name = ArchiveName::forUrl(url);
        ASSERT_TRUE(name);
        EXPECT_FALSE(name->contains(u'/'));
        EXPECT_NE(*name, q("."));
        EXPECT_NE(*name, q(".."));
        // The limit is in bytes, the usual measure for file names on Linux, so the size is taken
        // after encoding to UTF-8.
        EXPECT_LE(name->toUtf8().size(), 255);
        const auto page = side.addRecord(url, QString(), true);
        // Putting the address into the body gives each page different content. The data has to
        // arrive before archivePage is called for the record.
        page->connectionDidReceiveData(nullptr, "<html><a href=\"#\">" + url.toUtf8() + "</a></html>");
        side.hub.archivePage(page);
    }
    // The crawl wrote every page, each straight into the archive folder.
    const QString archive = WorkFolder::archive();
    QStringList written;
    for (const QString &file : filesBelow(work.path()))
        written << file;
    EXPECT_EQ(written.size(), urls.size());
    // The one slash allowed is that of "archive/" itself, so a file in a subfolder fails here.
    for (const QString &file : written)
        EXPECT_TRUE(file.startsWith(q("archive/")) && file.count(u'/') == 1) << file.toStdString();

    // The browsable copy keeps every page in its tree, and a link to each from the home page opens it.
    const QString destination = pathIn(q("out"));
    ASSERT_TRUE(QDir().mkpath(destination));
    const QString tree = PageArchive::convertArchive(archive, destination, q("tree"), q("example.com"), QString());
    for (const QString &file : filesBelow(destination))
        EXPECT_TRUE(file.startsWith(q("tree/"))) << file.toStdString();
    // Equal counts show that no two addresses ended on the same tree path, where only one file
    // could remain.
    EXPECT_EQ(filesBelow(tree).size(), urls.size());
    const QUrl home = QUrl::fromLocalFile(tree + q("index.html"));
    for (const QString &url : urls) {
        SCOPED_TRACE(url.toStdString());
        // Some addresses hold quotes or angle brackets, so they are escaped before they go into
        // the attribute.
        const QByteArray page = "<a href=\"" + url.toHtmlEscaped().toUtf8() + "\">";
        // The 0 is the depth of the home page, which has no folder above it.
        const auto r = LinkRelativizer::initWithData(page, q("example.com"), 0, std::nullopt);
        ASSERT_TRUE(r);
        // Split at the quotes, field 1 is the href value. Its entities are undone before the link
        // is resolved, as a browser would do.
        const QString href = HlvnParser::unescapeEntities(QString::fromUtf8(r->outputData()).section(u'"', 1, 1));
        const QString file = home.resolved(QUrl(href)).toLocalFile();
        EXPECT_TRUE(QFileInfo(file).isFile()) << href.toStdString();
        // cleanPath takes out the ".." steps first, so a path that climbs out of the tree cannot
        // pass just because it begins with the tree's name.
        EXPECT_TRUE(QDir::cleanPath(file).startsWith(QDir::cleanPath(tree))) << href.toStdString();
    }
}

// ---- Saving ----

class RememberingConfig : public SiteConfig {
public:
    QString remembered;
    QStringList stored;
    QString getArchiveDirectoryForCurrentSite() override { return remembered; }
    // Notes the folder without changing what the getter answers, so one save cannot alter the
    // start of the next.
    void setArchiveDirectory(const QString &folder) override { stored << folder; }
};

class SaveArchiveTest : public HubResultsTest {
protected:
    void SetUp() override
    {
        HubResultsTest::SetUp();
        side.hub.setConfigManager(&config);
        destination = pathIn(q("dest"));
        ASSERT_TRUE(QDir().mkpath(destination));
        panelAnswer = destination;
    }
    // Takes a stored name, with its slashes already coded as "%2F", not an address.
    void archive(const char *name, const QByteArray &bytes) { writeFile(WorkFolder::archive() + u'/' + q(name), bytes); }
    // The folders made in the destination, each with its date text replaced by "<date>".
    QStringList madeFolders() const
    {
        QStringList names;
        // The 12 digits at the end change with the clock: "Corvexa archived pages 202601011200"
        // becomes "Corvexa archived pages <date>". A name without them stays as it is and so
        // stands out in a comparison.
        for (QString name : QDir(destination).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            names << name.replace(QRegularExpression(q("\\d{12}$")), q("<date>"));
        return names;
    }

    HubSide side;
    RememberingConfig config;
    QString destination;
};

TEST_F(SaveArchiveTest, DestinationComesFromTheSiteOrThePanel)
{
    const struct {
        // Relative to the work folder; empty means that the site has no folder remembered.
        const char *remembered;
        // The folder chosen in the panel; empty stands for a cancelled panel.
        const char *panel;
        bool remember;
        int panels;
        QStringList folders;
        QStringList stored;
    } cases[] = {
        {"", "dest", false, 1, {q("Corvexa archived pages <date>")}, {}},
        {"dest", "", true, 0, {q("Corvexa archived pages <date>")}, {q("dest")}},
        {"", "", false, 1, {}, {}},
    };
    archive("about", "<a href=\"/\">home</a>");
    for (const auto &c : cases) {
        // Saves within one minute get the same folder name, and a copy onto an existing folder
        // fails, so each case starts with an empty destination.
        QDir(destination).removeRecursively();
        QDir().mkpath(destination);
        panels.clear();
        config.stored.clear();
        config.remembered = *c.remembered ? pathIn(q(c.remembered)) : QString();
        panelAnswer = *c.panel ? pathIn(q(c.panel)) : QString();
        side.controls.setValue(CrawlControl::dontDisplayArchiveDialogButton, c.remember ? 1 : 0);
        side.side.saveArchive(nullptr);
        EXPECT_EQ(panels.size(), c.panels);
        EXPECT_EQ(madeFolders(), c.folders);
        QStringList expectedStored;
        for (const QString &s : c.stored)
            expectedStored << pathIn(s);
        EXPECT_EQ(config.stored, expectedStored);
    }
    // The last case opens a panel and leaves its request in the list, which is what these checks
    // read.
    ASSERT_FALSE(panels.isEmpty());
    EXPECT_EQ(panels.front().kind, FilePanelRequest::Kind::ChooseFolder);
    EXPECT_EQ(panels.front().title, q("Archive pages"));
    EXPECT_EQ(panels.front().prompt, q("Choose"));
}

TEST_F(SaveArchiveTest, CopyKeepsNamesAndTreeConvertsThem)
{
    // The second link is written with "&amp;", which has to be decoded before it can match the
    // stored name with a plain "&".
    archive("index.html", "<a href=\"/blog/\">blog</a> <a href=\"http://example.com/dir/list.php?a=1&amp;b=2\">x</a>");
    archive("blog%2F", "<a href=\"/\">home</a>");
    archive("dir%2Flist.php?a=1&b=2", "<a href=\"../blog/\">blog</a>");
    // Not a page: the plain copy keeps it, while the conversion logs it and leaves it out of the
    // tree.
    archive("img%2Flogo.png", "\x89PNG no markers");
    side.hub.setDomains({q("example.com")});

    StderrCapture err;
    side.side.saveArchive(nullptr);
    {
        ScopedDefaults convert{{q("convertArchivedPages"), true}};
        side.side.saveArchive(nullptr);
    }
    const QString log = err.text();
    EXPECT_EQ(madeFolders(), (QStringList{q("Corvexa archived pages <date>"), q("Corvexa archived pages Site<date>")}));
    // In name order the digits of the date come before the "S" of "Site", so made[0] is the copy
    // and made[1] the tree.
    const QStringList made = QDir(destination).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(filesBelow(destination + u'/' + made[0]),
              (QStringList{q("blog%2F"), q("dir%2Flist.php?a=1&b=2"), q("img%2Flogo.png"), q("index.html")}));

    const QString tree = destination + u'/' + made[1] + u'/';
    EXPECT_EQ(filesBelow(tree), (QStringList{q("blog/index.html"), q("dir/list.phpqa=1ab=2.html"), q("index.html")}));
    EXPECT_EQ(readFile(tree + q("index.html")),
              QByteArray("<a href=\"blog/index.html\">blog</a> <a href=\"dir/list.phpqa=1ab=2.html\">x</a>"));
    // This page lies one folder deep, so its link to "/" needs one "../" and the name of the index
    // page.
    EXPECT_EQ(readFile(tree + q("blog/index.html")), QByteArray("<a href=\"../index.html\">home</a>"));
    EXPECT_EQ(readFile(tree + q("dir/list.phpqa=1ab=2.html")), QByteArray("<a href=\"../blog/index.html\">blog</a>"));
    EXPECT_TRUE(log.contains(q("LinkRelativizer returns no output data for img%2Flogo.png"))) << log.toStdString();
    EXPECT_TRUE(log.contains(q("archive directory is "))) << log.toStdString();
}

TEST_F(SaveArchiveTest, FailuresAreLoggedAndNothingElseHappens)
{
    StderrCapture err;
    // No archive: silent.
    side.side.saveArchive(nullptr);
    EXPECT_TRUE(panels.isEmpty());

    archive("about", "<a href=\"/\">home</a>");
    panelAnswer.clear();
    side.side.saveArchive(nullptr);

    // A folder of the same name exists: the copy fails.
    panelAnswer = destination;
    const QString date = SummaryReport::uniqueStringUsingDateAndTime();
    // The copy is named after this date text, so a folder made beforehand brings about the clash.
    ASSERT_TRUE(QDir().mkpath(destination + q("/Corvexa archived pages ") + date));
    side.side.saveArchive(nullptr);
    const QString log = err.text();
    // The cancelled panel gave no path, hence nothing between "to " and the line break.
    EXPECT_TRUE(log.contains(q("Unable to save archive to \n"))) << log.toStdString();
    if (SummaryReport::uniqueStringUsingDateAndTime() == date) {  // not across a minute's turn
        EXPECT_TRUE(log.contains(q("Unsuccessful saving archive to ") + destination + u'\n')) << log.toStdString();
    }
}

TEST_F(SaveArchiveTest, LinksInTheArchiveAreNotFollowed)
{
    archive("about", "<a href=\"/\">home</a>");
    const QString archiveFolder = WorkFolder::archive();
    // Following this link would lead back into the archive without end. The next one leads to the
    // work folder, which also holds the destination being written.
    ASSERT_TRUE(QFile::link(archiveFolder, archiveFolder + q("/loop")));
    ASSERT_TRUE(QFile::link(work.path(), archiveFolder + q("/up")));
    const auto copied = PageArchive::copyArchive(archiveFolder, destination, q("202601011200"));
    ASSERT_TRUE(copied) << copied.error().toStdString();
    EXPECT_EQ(filesBelow(*copied), QStringList{q("about")});

    const QString tree = PageArchive::convertArchive(archiveFolder, destination, q("tree"), q("example.com"), QString());
    EXPECT_EQ(filesBelow(tree), QStringList{q("about/index.html")});
}

TEST_F(SaveArchiveTest, TreeNameCannotNameAPath)
{
    class SlashedName : public RememberingConfig {
    public:
        QString getNameForCurrentSite() override { return q("../../up/"); }
    } slashed;
    side.hub.setConfigManager(&slashed);
    archive("about", "<a href=\"/\">home</a>");
    ScopedDefaults convert{{q("convertArchivedPages"), true}};
    side.side.saveArchive(nullptr);
    // Lists the whole work folder, not just the destination, because a name with "../" would put
    // files above it.
    for (const QString &file : filesBelow(work.path()))
        EXPECT_TRUE(file.startsWith(q("archive/")) || file.startsWith(q("dest/Corvexa archived pages "))) << file.toStdString();
    EXPECT_EQ(QDir(destination).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

} // namespace
