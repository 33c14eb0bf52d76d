#include "AppDelegateFixture.h"
#include "KeyedArchive.h"
#include "StderrCapture.h"
#include "VaraZadorirUrl.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

namespace {

class ProjectFileTest : public AppDelegateFixture {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    // Old site: three pages (one with its trailing "/" trimmed by its crawl, two sharing one
    // address); new site: two pages. Matches: a URL match, a custom external target, an unmatched.
    void buildWork()
    {
        auto a = makePage("http://old.com/a", "A title", "A description");
        a->setHasHadSlashTrimmed(true);  // its crawl removed the trailing "/"
        a->setStatus(QStringLiteral("301 Moved < 200 OK"));
        a->setWordCount(-1);
        a->setFileSize(5000);
        a->setFileSizeCompressed(3000);
        a->setHeadings(QStringList{"Heading", "\tSub"});
        a->setTargetLastModified(QStringLiteral("Tue, 01 Jan 2030 00:00:00 GMT"));
        a->setResponseTimeInterval(0.25);
        a->setNoFollowArray(QList<bool>{true, false});
        auto b = makePage("http://old.com/b", "B", "");
        auto c = makePage("http://old.com/c", "C", "");
        auto x = makePage("http://new.com/a/", "New A", "");
        auto y = makePage("http://new.com/y", "Y", "");
        crawlBoth({a, b, c}, {x, y});
        app.addToLcurl(x, *app.matches().at(0), 10.0f);
        app.setLastSelectedRow(1);
        app.closeCustomUrlPopover(true, QStringLiteral("http://other.org/b"), true);
        app.matches().at(2)->otherKeys.insert(QStringLiteral("note"), QStringLiteral("kept"));
        setDefault("status", QStringLiteral("302"));
        setDefault("oldNumberThreads", 12.0);
        newCrawl.startingDir = QStringLiteral("http://new.com/dir");
    }

    QTemporaryDir dir;
};

TEST_F(ProjectFileTest, RoundTripRestoresPagesMatchesAndIdentity)
{
    buildWork();
    ASSERT_TRUE(app.saveProjectTo(path("work.vph")));

    HS_AppDelegate other;
    FakeSiteCrawl otherOld, otherNew;
    other.setCrawl(Site::Old, &otherOld);
    other.setCrawl(Site::New, &otherNew);
    other.applicationDidFinishLaunching();
    setDefault("status", QStringLiteral("999"));
    ASSERT_TRUE(other.openFile(path("work.vph")));

    const auto oldPages = *other.collection(Site::Old);
    const auto newPages = *other.collection(Site::New);
    ASSERT_EQ(oldPages.size(), 3);
    ASSERT_EQ(newPages.size(), 2);
    const auto &a = oldPages.at(0);
    EXPECT_EQ(a->getOwner(), &other);
    EXPECT_EQ(a->getActualLinkUrl(), QStringLiteral("http://old.com/a/"));
    EXPECT_EQ(a->getStatus(), QStringLiteral("301 Moved < 200 OK"));
    EXPECT_EQ(a->getMetaDescription(), QStringLiteral("A description"));
    EXPECT_EQ(a->getWordCount(), -1);
    EXPECT_EQ(a->getFileSizeInBytes(), 5000);
    EXPECT_EQ(a->getFilesizecompressed(), 2.0f);
    EXPECT_EQ(a->getHeadings(), (QStringList{"Heading", "\tSub"}));
    EXPECT_EQ(a->getTargetLastModified(), QStringLiteral("Tue, 01 Jan 2030 00:00:00 GMT"));
    EXPECT_DOUBLE_EQ(a->getResponseTime(), 0.25);
    EXPECT_EQ(a->getNofollowArray(), (QList<bool>{true, false}));
    EXPECT_FALSE(oldPages.at(1)->getTargetLastModified());

    const auto &matches = other.matches();
    ASSERT_EQ(matches.size(), 3);
    // The matches point at the very records of the reopened lists.
    EXPECT_EQ(matches.at(0)->from, oldPages.at(0));
    EXPECT_EQ(matches.at(0)->to, newPages.at(0));
    EXPECT_FLOAT_EQ(matches.at(0)->confidence, 10.0f);
    EXPECT_EQ(matches.at(0)->status, QStringLiteral("301"));
    EXPECT_TRUE(matches.at(0)->selected);
    // A typed target is no page of the new site: it comes back as a page of its own, its flags kept,
    // so its rule is still written.
    EXPECT_EQ(matches.at(1)->from, oldPages.at(1));
    ASSERT_TRUE(matches.at(1)->to);
    EXPECT_EQ(matches.at(1)->to->getActualLinkUrl(), QStringLiteral("http://other.org/b"));
    EXPECT_FALSE(newPages.contains(matches.at(1)->to));
    EXPECT_TRUE(matches.at(1)->isCustom());
    EXPECT_TRUE(matches.at(1)->isExternal());
    EXPECT_EQ(matches.at(1)->toActual, QStringLiteral("http://other.org/b"));
    EXPECT_EQ(matches.at(2)->from, oldPages.at(2));
    EXPECT_FALSE(matches.at(2)->confidenceIsFloat);
    EXPECT_EQ(matches.at(2)->otherKeys.value("note"), QStringLiteral("kept"));

    EXPECT_EQ(UserDefaults::standard().stringForKey("status"), QStringLiteral("302"));
    EXPECT_EQ(UserDefaults::standard().floatForKey("oldNumberThreads"), 12.0f);
    EXPECT_EQ(otherNew.startingDir, QStringLiteral("http://new.com/dir"));
    EXPECT_TRUE(other.getHubFinished(Site::Old));
    EXPECT_TRUE(other.outputControlsEnabled());

    // Saved again, the typed target's address goes along unchanged.
    ASSERT_TRUE(other.saveProjectTo(path("again.vph")));
    const auto root = KeyedArchive::rootDictionary(*KeyedArchive::readFile(path("again.vph")));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->value("matches").toList().at(1).toMap().value("toActual"),
              QStringLiteral("http://other.org/b"));
    EXPECT_EQ(root->size(), 26 + 3);
}

TEST_F(ProjectFileTest, EmptyWorkHoldsOnlyTheSettings)
{
    ASSERT_TRUE(app.saveProjectTo(path("empty.vph")));
    const auto root = KeyedArchive::rootDictionary(*KeyedArchive::readFile(path("empty.vph")));
    ASSERT_TRUE(root);
    EXPECT_EQ(QStringList(root->keys()).size(), 26);
    for (const QString &key : HS_AppDelegate::settingsKeys())
        EXPECT_TRUE(root->contains(key)) << key.toStdString();

    // Opened from the Finder it keeps the current lists and applies the settings.
    crawlBoth({makePage("http://old.com/1"), makePage("http://old.com/2")},
              {makePage("http://new.com/1"), makePage("http://new.com/2")});
    const auto matches = app.matches();
    setDefault("status", QStringLiteral("307"));
    ASSERT_TRUE(app.openFile(path("empty.vph")));
    EXPECT_EQ(app.matches(), matches);
    EXPECT_EQ(UserDefaults::standard().stringForKey("status"), QStringLiteral("301"));
}

TEST_F(ProjectFileTest, SavingLogsTheSettingsWithoutPasswords)
{
    setDefault("oldStartingUrl", QStringLiteral("http://ann:old-secret@old.com/"));
    newCrawl.startingDir = QStringLiteral("https://bob:new-secret@new.com/dir");
    StderrCapture capture;
    ASSERT_TRUE(app.saveProjectTo(path("settings.vph")));
    const QString log = capture.text();
    EXPECT_TRUE(log.contains(QStringLiteral("saving settings:")));
    EXPECT_TRUE(log.contains(QStringLiteral("old.com")));
    EXPECT_FALSE(log.contains(QStringLiteral("old-secret"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("new-secret"))) << log.toStdString();
}

TEST_F(ProjectFileTest, SavingTakesACrawlsPagesOnlyWhenWritten)
{
    app.handleControl(Site::Old);
    oldCrawl.finishWith({makePage("http://old.com/1"), makePage("http://old.com/2")});
    ASSERT_FALSE(app.collection(Site::Old));

    UserInteraction::setAlertHandler([this](const AlertRequest &r) { alerts.append(r.title); return 0; });
    EXPECT_FALSE(app.saveProjectTo(path("missing-folder/x.vph")));
    EXPECT_EQ(alerts, QStringList{"Save project"});
    EXPECT_FALSE(app.collection(Site::Old));

    ASSERT_TRUE(app.saveProjectTo(path("crawl.vph")));
    ASSERT_TRUE(app.collection(Site::Old));
    EXPECT_EQ(app.collection(Site::Old)->size(), 2);
}

TEST_F(ProjectFileTest, WrongExtensionRefusedAndOpenDuringCrawlStopsIt)
{
    ASSERT_TRUE(app.saveProjectTo(path("p.vph")));
    QFile::copy(path("p.vph"), path("p.VPH"));
    EXPECT_FALSE(app.openFile(path("p.VPH")));
    EXPECT_TRUE(alerts.isEmpty());

    app.handleControl(Site::New);
    ASSERT_TRUE(newCrawl.isCrawling());
    ASSERT_TRUE(app.openFile(path("p.vph")));
    EXPECT_EQ(newCrawl.stops, 1);
    EXPECT_EQ(app.scanButtonTitle(Site::New), QStringLiteral("Scan"));
}

TEST_F(ProjectFileTest, FileHandedOverBeforeLaunchOpensAfterIt)
{
    buildWork();
    ASSERT_TRUE(app.saveProjectTo(path("early.vph")));
    HS_AppDelegate early;
    EXPECT_TRUE(early.openFile(path("early.vph")));
    EXPECT_FALSE(early.collection(Site::Old));
    early.applicationDidFinishLaunching();
    EXPECT_EQ(early.matches().size(), 3);
    EXPECT_TRUE(early.outputControlsEnabled());
    EXPECT_FALSE(early.autoStart());
}

TEST_F(ProjectFileTest, LoadProjectAsksAndClears)
{
    buildWork();
    ASSERT_TRUE(app.saveProjectTo(path("l.vph")));
    QString chosen;
    UserInteraction::setFilePanelHandler([&chosen](const FilePanelRequest &) { return chosen; });

    alertAnswer = 1;  // Cancel
    EXPECT_FALSE(app.loadProject());
    EXPECT_EQ(app.matches().size(), 3);

    alertAnswer = 0;
    chosen = path("l.vph");
    EXPECT_TRUE(app.loadProject());
    EXPECT_EQ(app.matches().size(), 3);
    EXPECT_NE(app.matches().at(0)->from, nullptr);

    chosen.clear();  // the panel cancelled: an empty new project
    EXPECT_FALSE(app.loadProject());
    EXPECT_TRUE(app.matches().isEmpty());
    EXPECT_FALSE(app.collection(Site::Old));
}

TEST_F(ProjectFileTest, SettingsOutOfRangeAreNotApplied)
{
    QVariantMap root;
    root.insert("oldNumberThreads", 5000.0);
    root.insert("newNumberThreads", 3);
    root.insert("oldSiteLinksLimit", "99999999");
    root.insert("newSiteLinksLimit", "1000");
    root.insert("lineSeparator", 7);
    root.insert("oldSiteSource", 0);
    root.insert("status", 301);
    root.insert("newSiteLevelsLimit", "-4");
    root.insert("root", "http://new.com");
    ASSERT_TRUE(KeyedArchive::writeFile(path("s.vph"), root));
    ASSERT_TRUE(app.openFile(path("s.vph")));
    UserDefaults &d = UserDefaults::standard();
    EXPECT_EQ(d.floatForKey("oldNumberThreads"), 7.0f);
    EXPECT_EQ(d.floatForKey("newNumberThreads"), 3.0f);
    EXPECT_EQ(d.stringForKey("oldSiteLinksLimit"), QStringLiteral("200000"));
    EXPECT_EQ(d.stringForKey("newSiteLinksLimit"), QStringLiteral("1000"));
    EXPECT_EQ(d.integerForKey("lineSeparator"), 0);
    EXPECT_EQ(d.integerForKey("oldSiteSource"), 0);
    EXPECT_EQ(d.stringForKey("status"), QStringLiteral("301"));
    EXPECT_EQ(d.stringForKey("newSiteLevelsLimit"), QStringLiteral("100"));
    EXPECT_EQ(d.stringForKey("root"), QStringLiteral("http://new.com"));
}

// ---- Damaged files: an alert, and the open work stays as it was ----

QByteArray validProjectBytes()
{
    QVariantMap page{{"linkUrl", "http://old.com/x"}};
    QVariantMap root{{"oldCollection", QVariantList{page, page}}, {"status", "301"}};
    return *KeyedArchive::archive(root);
}

// A keyed archive written by hand as XML (libplist-free), then converted by the tests below.
QByteArray rawArchive(const QString &objectsXml, int rootUid = 1)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>$archiver</key><string>NSKeyedArchiver</string><key>$version</key><integer>100000</integer>"
               "<key>$top</key><dict><key>root</key><dict><key>CF$UID</key><integer>%1</integer></dict></dict>"
               "<key>$objects</key><array><string>$null</string>%2</array></dict></plist>")
        .arg(rootUid)
        .arg(objectsXml)
        .toUtf8();
}

QString uid(int n) { return QStringLiteral("<dict><key>CF$UID</key><integer>%1</integer></dict>").arg(n); }

QString classObject(const char *name)
{
    return QStringLiteral("<dict><key>$classname</key><string>%1</string><key>$classes</key><array>"
                          "<string>%1</string><string>NSObject</string></array></dict>")
        .arg(QLatin1String(name));
}

// Converts XML property lists to binary with python's plistlib (UID-aware).
QByteArray toBinary(const QByteArray &xml)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import plistlib,sys\n"
                                 "d=plistlib.loads(sys.stdin.buffer.read())\n"
                                 "def conv(o):\n"
                                 "  if isinstance(o,dict):\n"
                                 "    if list(o.keys())==['CF$UID']: return plistlib.UID(o['CF$UID'])\n"
                                 "    return {k:conv(v) for k,v in o.items()}\n"
                                 "  if isinstance(o,list): return [conv(v) for v in o]\n"
                                 "  return o\n"
                                 "sys.stdout.buffer.write(plistlib.dumps(conv(d),fmt=plistlib.FMT_BINARY))\n")});
    python.write(xml);
    python.closeWriteChannel();
    python.waitForFinished(30000);
    return python.readAllStandardOutput();
}

struct CorruptCase {
    const char *name;
    std::function<QByteArray()> bytes;
};

class CorruptProject : public ProjectFileTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptProject, AlertsAndChangesNothing)
{
    buildWork();
    const auto matches = app.matches();
    const auto oldPages = app.collection(Site::Old);
    setDefault("status", QStringLiteral("308"));
    alerts.clear();

    const QByteArray bytes = GetParam().bytes();
    ASSERT_FALSE(bytes.isEmpty());
    QFile file(path("bad.vph"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    EXPECT_FALSE(app.openFile(path("bad.vph")));
    EXPECT_EQ(alerts, QStringList{"Open project"});
    EXPECT_EQ(app.matches(), matches);
    EXPECT_EQ(app.collection(Site::Old), oldPages);
    EXPECT_EQ(UserDefaults::standard().stringForKey("status"), QStringLiteral("308"));

    // Through the open command too: the work is not cleared for a file that cannot be read.
    UserInteraction::setFilePanelHandler([this](const FilePanelRequest &) { return path("bad.vph"); });
    EXPECT_FALSE(app.loadProject());
    EXPECT_EQ(app.matches(), matches);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CorruptProject,
    ::testing::Values(
        CorruptCase{"truncated", [] { return validProjectBytes().left(validProjectBytes().size() / 2); }},
        CorruptCase{"wrong magic",
                    [] { QByteArray b = validProjectBytes(); b.replace(0, 8, "bplist99"); return b; }},
        CorruptCase{"reference out of range",
                    [] { return toBinary(rawArchive(uid(1) + uid(2), 40)); }},
        CorruptCase{"array containing itself",
                    [] {
                        return toBinary(rawArchive(
                            QStringLiteral("<dict><key>NS.objects</key><array>%1</array><key>$class</key>%2</dict>%3")
                                .arg(uid(1), uid(2), classObject("NSMutableArray"))));
                    }},
        CorruptCase{"nesting 1000 deep",
                    [] {
                        QString objects;
                        for (int i = 1; i <= 1000; ++i)
                            objects += QStringLiteral("<dict><key>NS.objects</key><array>%1</array><key>$class</key>%2</dict>")
                                           .arg(i < 1000 ? uid(i + 1) : QString(), uid(1001));
                        objects += classObject("NSArray");
                        return toBinary(rawArchive(objects));
                    }},
        CorruptCase{"class not allowed",
                    [] {
                        return toBinary(rawArchive(QStringLiteral("<dict><key>$class</key>%1</dict>%2")
                                                       .arg(uid(2), classObject("NSColor"))));
                    }},
        CorruptCase{"root not a dictionary",
                    [] { return *KeyedArchive::archive(QVariantList{QStringLiteral("x")}); }},
        CorruptCase{"page list not an array",
                    [] { return *KeyedArchive::archive(QVariantMap{{"oldCollection", "text"}}); }},
        CorruptCase{"a page that is not a dictionary",
                    [] { return *KeyedArchive::archive(QVariantMap{{"matches", QVariantList{1, 2}}}); }}),
    [](const ::testing::TestParamInfo<CorruptCase> &info) { return "case" + std::to_string(info.index); });

// ---- The file format as another keyed-archive writer and reader know it ----

TEST_F(ProjectFileTest, OpensAnArchiveWrittenByPlistlib)
{
    const QString script = QStringLiteral(R"(
import plistlib, sys
from plistlib import UID
objs = ['$null']
def add(o):
    objs.append(o); return UID(len(objs) - 1)
dict_class = UID(0); arr_class = UID(0)
def dic(d):
    keys = [add(k) for k in d]
    vals = [add(v) if not isinstance(v, UID) else v for v in d.values()]
    return add({'NS.keys': keys, 'NS.objects': vals, '$class': dict_class})
def arr(items):
    return add({'NS.objects': list(items), '$class': arr_class})
dict_class = add({'$classname': 'NSMutableDictionary', '$classes': ['NSMutableDictionary', 'NSDictionary', 'NSObject']})
arr_class = add({'$classname': 'NSMutableArray', '$classes': ['NSMutableArray', 'NSArray', 'NSObject']})
old = arr([dic({'linkUrl': 'http://old.com/p', 'linkPageTitle': 'Old P', 'isInternal': True, 'wordCount': 42})])
new = arr([dic({'linkUrl': 'http://new.com/p', 'linkPageTitle': 'New P', 'fileSizeBytes': 2048})])
m = arr([dic({'fromActual': 'http://old.com/p', 'toActual': 'http://new.com/p', 'selected': True,
              'confidence': 9.5, 'status': '301', 'fromstatus': '200 OK'})])
root = dic({'oldCollection': old, 'newCollection': new, 'matches': m, 'status': '410', 'lineSeparator': 2})
top = {'$archiver': 'NSKeyedArchiver', '$version': 100000, '$top': {'root': root}, '$objects': objs}
open(sys.argv[1], 'wb').write(plistlib.dumps(top, fmt=plistlib.FMT_BINARY))
)");
    ASSERT_EQ(QProcess::execute(QStringLiteral("python3"), {QStringLiteral("-c"), script, path("py.vph")}), 0);
    ASSERT_TRUE(app.openFile(path("py.vph")));
    ASSERT_EQ(app.matches().size(), 1);
    const auto &match = app.matches().at(0);
    ASSERT_TRUE(match->from && match->to);
    EXPECT_EQ(match->from, app.collection(Site::Old)->at(0));
    EXPECT_EQ(match->to, app.collection(Site::New)->at(0));
    EXPECT_EQ(match->from->getWordCount(), 42);
    EXPECT_EQ(match->to->getFileSizeInBytes(), 2048);
    EXPECT_FLOAT_EQ(match->confidence, 9.5f);
    EXPECT_EQ(match->fromstatus, QStringLiteral("200 OK"));
    EXPECT_EQ(UserDefaults::standard().stringForKey("status"), QStringLiteral("410"));
    EXPECT_EQ(UserDefaults::standard().integerForKey("lineSeparator"), 2);
}

TEST_F(ProjectFileTest, PlistlibReadsOurProject)
{
    buildWork();
    ASSERT_TRUE(app.saveProjectTo(path("ours.vph")));
    const QString script = QStringLiteral(R"(
import plistlib, sys, json
top = plistlib.load(open(sys.argv[1], 'rb'))
objs = top['$objects']
def get(o):
    if isinstance(o, plistlib.UID):
        return get(objs[o.data])
    if isinstance(o, dict) and '$class' in o:
        cls = objs[o['$class'].data]['$classname']
        if 'NS.keys' in o:
            return {get(k): get(v) for k, v in zip(o['NS.keys'], o['NS.objects'])}
        return [get(v) for v in o['NS.objects']]
    if o == '$null':
        return None
    return o
root = get(top['$top']['root'])
assert top['$archiver'] == 'NSKeyedArchiver'
print(json.dumps({'keys': len(root), 'old': [p['linkUrl'] for p in root['oldCollection']],
                  'trimmed': root['oldCollection'][0]['hasHadSlashTrimmed'],
                  'to': root['matches'][0]['toActual'], 'status': root['status']}))
)");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path("ours.vph")});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QVariantMap seen = QJsonDocument::fromJson(python.readAllStandardOutput()).toVariant().toMap();
    EXPECT_EQ(seen.value("keys").toInt(), 29);
    EXPECT_EQ(seen.value("old").toStringList(),
              (QStringList{"http://old.com/a", "http://old.com/b", "http://old.com/c"}));
    EXPECT_EQ(seen.value("trimmed").toBool(), true);
    EXPECT_EQ(seen.value("to").toString(), QStringLiteral("http://new.com/a/"));
    EXPECT_EQ(seen.value("status").toString(), QStringLiteral("302"));
}

} // namespace
