/*
 * Crawls a fixture site served on loopback with archiving switched on, then reads the copy back
 * from disk and follows its links as file URLs. The work folder root, the panel handler that names
 * the destination, the defaults and the results side are all set up before the crawl starts. The
 * tree is first compared with an exact file list, and then each page's links are resolved against
 * it.
 */
#include "../crawl/CrawlRunSupport.h"
#include "HlvnParser.h"
#include "HubResultsSide.h"
#include "UserInteraction.h"
#include "WorkFolder.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

QString q(const char *text) { return QString::fromUtf8(text); }

// The href values of the a tags of a page, decoded as a browser decodes them.
QStringList pageLinks(const QString &file)
{
    QFile f(file);
    // An unreadable page gives no links and no failure here; it shows up later as a total that
    // falls short of the expected count.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    // Matches double-quoted, lower-case href attributes only, and [^>]* keeps the match inside one
    // tag.
    static const QRegularExpression anchor(q("<a\\s[^>]*href=\"([^\"]*)\""));
    QStringList links;
    for (auto it = anchor.globalMatch(text); it.hasNext();)
        links << HlvnParser::unescapeEntities(it.next().captured(1));
    return links;
}

TEST(ArchiveCrawl, EveryInternalLinkOfTheBrowsableCopyOpensAnArchivedFile)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    WorkFolder::setRootForTesting(work.path() + q("/work"));
    const QString destination = work.path() + q("/dest");
    ASSERT_TRUE(QDir().mkpath(destination));
    // The handler holds destination by reference, so it has to be cleared before this function
    // returns.
    UserInteraction::setFilePanelHandler([&](const FilePanelRequest &) { return destination; });
    ScopedDefaults defaults{{q("convertArchivedPages"), true}, {q("verbosity"), 0}};

    LoopbackServer server;
    ASSERT_TRUE(server.isListening());
    server.serveFolder(q("/"), q(HS_FIXTURES "/sites/basic"));
    CrawlRig<> rig;
    HubResultsSide side(rig.hub);
    rig.hub.setResultsSide(&side);
    rig.controls.setValue(CrawlControl::archiveButton, 1);
    // The result is kept and asserted after the two resets below: a failing ASSERT returns at once
    // and would leave the handler and the work folder root set for later tests.
    const bool ended = rig.crawl(server.url(q("/")).toString());
    UserInteraction::setFilePanelHandler(nullptr);
    WorkFolder::setRootForTesting(QString());
    ASSERT_TRUE(ended);

    const QStringList trees = QDir(destination).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(trees.size(), 1);
    const QString tree = destination + u'/' + trees.front();
    QStringList files;
    for (QDirIterator it(tree, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files << QDir(tree).relativeFilePath(it.next());
    // QDirIterator promises no order, so the list is sorted before it is compared.
    files.sort();
    EXPECT_EQ(files, (QStringList{q("about.html"), q("blog/deep.html"), q("blog/deeper.html"), q("blog/index.html"),
                                  q("blog/post.html"), q("dup.html"), q("index.html")}));

    // The one link left to nowhere is the site's own broken link.
    const auto missing = rig.record(server.url(q("/missing.html")).toString());
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->isInBadCollection());

    const QString site = server.url(q("/")).toString();
    // Counts the links really followed; without it, a loop that found no links would pass with
    // nothing checked.
    int checked = 0;
    for (const QString &file : files) {
        for (const QString &link : pageLinks(tree + u'/' + file)) {
            SCOPED_TRACE((file + q(" -> ") + link).toStdString());
            EXPECT_FALSE(link.startsWith(site));  // no link left on the live site
            if (link.startsWith(u'#') || link.startsWith(q("mailto:")) || link == q("missing.html"))
                continue;
            // Relative links resolve against the page's own place in the tree: "../index.html" in
            // blog/post.html becomes index.html at the top.
            const QUrl target = QUrl::fromLocalFile(tree + u'/' + file).resolved(QUrl(link));
            const QString path = target.adjusted(QUrl::RemoveFragment).toLocalFile();
            EXPECT_TRUE(QFileInfo(path).isFile());
            // cleanPath folds any ".." first, so a link that climbs out of the tree cannot pass on
            // its prefix; the trailing slash rules out a sibling folder whose name merely begins
            // the same way.
            EXPECT_TRUE(QDir::cleanPath(path).startsWith(tree + u'/'));
            ++checked;
        }
    }
    // Every page's links were read: home (4 internal), about, blog (2), post (2), dup, deep, deeper.
    EXPECT_EQ(checked, 12);
}

} // namespace
