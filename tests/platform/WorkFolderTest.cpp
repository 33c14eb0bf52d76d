#include "UserInteraction.h"
#include "UrlOpener.h"
#include "WorkFolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(WorkFolder, CreatesItsSubFolders)
{
    QTemporaryDir dir;
    WorkFolder::setRootForTesting(dir.path() + "/nested/root");
    for (const QString &p : {WorkFolder::temp(), WorkFolder::archive(), WorkFolder::autosave()}) {
        ASSERT_FALSE(p.isEmpty());
        EXPECT_TRUE(QDir(p).exists()) << p.toStdString();
        EXPECT_TRUE(p.startsWith(WorkFolder::root()));
    }
    EXPECT_TRUE(WorkFolder::temp().endsWith("/temp"));
}

TEST(WorkFolder, SafeFileNamesStayInsideTheFolder)
{
    const QString hostile[] = {"../../etc/passwd", "..", ".", "", "a/b\\c:d", QString("x\ny\x01z"),
                               QString(5000, QChar('a'))};
    for (const QString &h : hostile) {
        const QString name = WorkFolder::safeFileName(h);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(name.contains('/'));
        EXPECT_FALSE(name.startsWith('.'));
        EXPECT_LE(name.size(), 200);
        QDir base("/tmp/base");
        EXPECT_TRUE(QDir::cleanPath(base.filePath(name)).startsWith("/tmp/base/")) << name.toStdString();
    }
}

TEST(UserInteraction, HooksAreObservable)
{
    int beeps = 0;
    UserInteraction::setBeepHandler([&] { ++beeps; });
    UserInteraction::beep();
    EXPECT_EQ(beeps, 1);
    AlertRequest seen;
    UserInteraction::setAlertHandler([&](const AlertRequest &r) {
        seen = r;
        return 1;
    });
    EXPECT_EQ(UserInteraction::alert("Title", "Message", {"OK", "Cancel"}), 1);
    EXPECT_EQ(seen.title, "Title");
    UserInteraction::setBeepHandler(nullptr);
    UserInteraction::setAlertHandler(nullptr);
    EXPECT_EQ(UserInteraction::alert("t", "m"), 0);
}

TEST(UrlOpener, OnlyWebAndFileUrls)
{
    struct Case {
        const char *url;
        bool openable;
    } cases[] = {
        {"http://example.com/", true},   {"https://example.com/a", true}, {"file:///tmp/x.html", true},
        {"javascript:alert(1)", false},  {"mailto:a@b.c", false},         {"ftp://example.com/", false},
        {"data:text/html,<b>", false},   {"http://", false},              {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UrlOpener::isOpenable(QUrl(c.url)), c.openable) << c.url;
}
