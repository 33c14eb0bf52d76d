// Project files are written from the records and read into them without a value tree: what goes into
// the file, and what comes back, must be what the value-tree forms give.
#include "AppDelegateFixture.h"
#include "CaseName.h"
#include "KeyedArchive.h"
#include "ProjectArchive.h"
#include "VaraZadorirUrl.h"

#include <QFileInfo>
#include <QPointF>
#include <QTemporaryDir>

namespace {

class ProjectArchiveTest : public AppDelegateFixture {
protected:
    // More old pages than one block of the parallel gathering, some with every optional value.
    void buildWork()
    {
        QList<Page> oldPages;
        for (int i = 0; i < 2100; ++i) {
            auto page = makePage(QStringLiteral("http://old.com/p%1").arg(i), QStringLiteral("Page %1").arg(i % 7),
                                 i % 3 ? QString() : QStringLiteral("About %1").arg(i));
            if (i % 500 == 0) {
                page->setHeadings(QStringList{QStringLiteral("H %1").arg(i), "\tSub"});
                page->setNoFollowArray(QList<bool>{true, false});
                page->setTargetLastModified(QStringLiteral("Tue, 01 Jan 2030 00:00:00 GMT"));
                page->setResponseTimeInterval(0.25);
                page->setWordCount(i);
            }
            oldPages.append(page);
        }
        const Page target = makePage("http://new.com/a/", "New A");
        crawlBoth(oldPages, {target, makePage("http://new.com/b", "New B")});
        app.addToLcurl(target, *app.matches().at(0), 10.0f);
        app.setLastSelectedRow(1);
        app.closeCustomUrlPopover(true, QStringLiteral("http://other.org/b"), true);
        // Kept keys around the modelled ones in key order; one the record writes in its place
        // ("status"), one it does not write for this match ("verified").
        for (int i : {0, 2}) {
            QVariantMap &kept = app.matches().at(i)->otherKeys;
            kept.insert("aaa", "first");
            kept.insert("status", "replaced");
            kept.insert("verified", "kept");
            kept.insert("zzz", QVariantList{1, "x"});
        }
        app.matches().at(0)->status = QStringLiteral("301");
    }

    QTemporaryDir dir;
};

TEST_F(ProjectArchiveTest, FileHoldsWhatTheTreeFormsGive)
{
    buildWork();
    const QString path = dir.filePath("p.vph");
    ASSERT_TRUE(app.saveProjectTo(path));
    const auto tree = KeyedArchive::readFile(path);
    ASSERT_TRUE(tree) << tree.error().toStdString();
    const auto root = KeyedArchive::rootDictionary(*tree);
    ASSERT_TRUE(root) << root.error().toStdString();

    // The tree forms as a file gives them back (lists of texts come back as lists of values).
    const auto treeForm = [](const QVariantList &list) { return *KeyedArchive::unarchive(*KeyedArchive::archive(list)); };
    EXPECT_EQ(root->value("oldCollection"), treeForm(HS_AppDelegate::arrayForExportFromCollection(*app.collection(Site::Old))));
    EXPECT_EQ(root->value("newCollection"), treeForm(HS_AppDelegate::arrayForExportFromCollection(*app.collection(Site::New))));
    EXPECT_EQ(root->value("matches"), treeForm(app.matchArrayForExport()));

    const QVariantMap first = root->value("matches").toList().at(0).toMap();
    EXPECT_EQ(first.value("status"), QVariant("301"));
    EXPECT_EQ(first.value("verified"), QVariant("kept"));
    EXPECT_EQ(first.value("aaa"), QVariant("first"));
    EXPECT_EQ(first.value("zzz"), QVariant(QVariantList{1, "x"}));
    EXPECT_EQ(root->value("oldCollection").toList().at(500).toMap().value("wordCount").typeId(), QMetaType::Int);
}

TEST_F(ProjectArchiveTest, OpenedRecordsAreWhatTheTreeFormGives)
{
    buildWork();
    const QString path = dir.filePath("p.vph");
    ASSERT_TRUE(app.saveProjectTo(path));
    const auto root = KeyedArchive::rootDictionary(*KeyedArchive::readFile(path));
    ASSERT_TRUE(root);

    HS_AppDelegate other;
    FakeSiteCrawl otherOld, otherNew;
    other.setCrawl(Site::Old, &otherOld);
    other.setCrawl(Site::New, &otherNew);
    other.applicationDidFinishLaunching();
    ASSERT_TRUE(other.openFile(path));

    // The records made from the file and from its tree are the same records, in the same order.
    const HS_AppDelegate::PageList opened = *other.collection(Site::Old);
    const HS_AppDelegate::PageList openedNew = *other.collection(Site::New);
    const auto fromTree = other.createCollectionFromSavedData(root->value("oldCollection").toList());
    ASSERT_EQ(opened.size(), 2100);
    EXPECT_EQ(HS_AppDelegate::arrayForExportFromCollection(opened), HS_AppDelegate::arrayForExportFromCollection(fromTree));
    EXPECT_EQ(opened.at(500)->getHeadings(), (QStringList{"H 500", "\tSub"}));
    EXPECT_EQ(opened.at(2000)->getNofollowArray(), (QList<bool>{true, false}));

    const auto matches = other.matches();
    const auto matchesFromTree = other.createMatchesFromSavedData(root->value("matches").toList());
    ASSERT_EQ(matches.size(), matchesFromTree.size());
    for (qsizetype i = 0; i < matches.size(); ++i) {
        EXPECT_EQ(matches.at(i)->from, opened.at(i)) << i;
        ASSERT_EQ(bool(matches.at(i)->to), bool(matchesFromTree.at(i)->to)) << i;
        if (matches.at(i)->to) {
            EXPECT_EQ(matches.at(i)->to->getActualLinkUrl(), matchesFromTree.at(i)->to->getActualLinkUrl()) << i;
        }
        EXPECT_EQ(matches.at(i)->otherKeys, matchesFromTree.at(i)->otherKeys) << i;
        EXPECT_EQ(matches.at(i)->status, matchesFromTree.at(i)->status) << i;
        EXPECT_EQ(matches.at(i)->confidence, matchesFromTree.at(i)->confidence) << i;
    }
    EXPECT_EQ(matches.at(0)->otherKeys.keys(), (QStringList{"aaa", "zzz"}));
    EXPECT_EQ(matches.at(2)->otherKeys.keys(), (QStringList{"aaa", "zzz"}));
    EXPECT_EQ(matches.at(2)->verified, std::nullopt);   // "kept" is no flag
    EXPECT_EQ(matches.at(0)->to, openedNew.at(0));
}

// A file with matches but no page lists: its matches find their pages in the lists the caller
// gives for the absent sites (a file opened over the current work), or nowhere (over a cleared one).
struct AbsentListsCase {
    const char *name;
    bool givePages;
    QStringList notes;
};

class ProjectArchiveAbsentLists : public ::testing::TestWithParam<AbsentListsCase> {};

TEST_P(ProjectArchiveAbsentLists, MatchesFindTheirPagesInTheListsGiven)
{
    const auto oldPage = makePage("http://old.com/a", "A");
    const auto newPage = makePage("http://new.com/b", "B");
    auto match = std::make_shared<MatchRecord>();
    match->from = oldPage;
    match->to = newPage;
    QTemporaryDir dir;
    const QString path = dir.filePath("p.vph");
    ASSERT_TRUE(ProjectArchive::write(path, {{"status", "301"}}, std::nullopt, std::nullopt, {match}).ok());

    const std::optional<ProjectArchive::PageList> oldPages =
        GetParam().givePages ? std::optional(ProjectArchive::PageList{oldPage}) : std::nullopt;
    const std::optional<ProjectArchive::PageList> newPages =
        GetParam().givePages ? std::optional(ProjectArchive::PageList{newPage}) : std::nullopt;
    const Result<ProjectArchive::Contents> read = ProjectArchive::read(path, nullptr, oldPages, newPages);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_FALSE(read->oldPages);
    EXPECT_FALSE(read->newPages);
    EXPECT_EQ(read->settings, (QVariantMap{{"status", "301"}}));
    ASSERT_TRUE(read->matches);
    ASSERT_EQ(read->matches->size(), 1);
    EXPECT_EQ(read->matches->at(0)->from, GetParam().givePages ? oldPage : nullptr);
    EXPECT_EQ(read->matches->at(0)->to, GetParam().givePages ? newPage : nullptr);
    EXPECT_EQ(read->notes, GetParam().notes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectArchiveAbsentLists,
    ::testing::Values(AbsentListsCase{"PagesGiven", true, {}},
                      AbsentListsCase{"NoPages", false,
                                      {"unable to find from lcurl http://old.com/a",
                                       "unable to find to lcurl http://new.com/b"}}),
    ByCaseName());

TEST(ProjectArchiveFailures, SayWhyAndWriteNothing)
{
    QTemporaryDir dir;
    const Result<ProjectArchive::Contents> missing =
        ProjectArchive::read(dir.filePath("none.vph"), nullptr, std::nullopt, std::nullopt);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().contains("does not exist")) << missing.error().toStdString();

    // A setting the archive cannot hold fails the save with the writer's reason; no file is left.
    const QString path = dir.filePath("p.vph");
    const Result<void> written =
        ProjectArchive::write(path, {{"status", QVariant::fromValue(QPointF(1, 2))}}, std::nullopt, std::nullopt, {});
    ASSERT_FALSE(written.ok());
    EXPECT_FALSE(written.error().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));

    const Result<void> unwritable = ProjectArchive::write(dir.filePath("no/such/dir/p.vph"), {}, std::nullopt,
                                                          std::nullopt, {});
    ASSERT_FALSE(unwritable.ok());
    EXPECT_TRUE(unwritable.error().contains("could not be written")) << unwritable.error().toStdString();
}

} // namespace
