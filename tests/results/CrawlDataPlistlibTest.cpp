// The file format as an independent keyed-archive reader and writer (Python's plistlib) know it.
#include "CrawlDataReader.h"
#include "CrawlDataWriter.h"
#include "KeyedArchive.h"
#include "VaraZadorirUrl.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the script with the path as sys.argv[1] and returns what it prints. A failed assert in the
// script ends Python with a non-zero code, which fails the test here and shows the traceback.
QByteArray runPython(const QString &script, const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path});
    // Waits at most 30 seconds. Failures are recorded without stopping, so the caller may go on
    // with empty output.
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput();
}

// Writes a small crawl with our writer and lets Python take it apart. The script follows each UID
// into $objects, rebuilds dictionaries and lists from NS.keys and NS.objects, checks types that
// JSON would blur, and prints a summary for the checks at the end.
TEST(CrawlDataPlistlib, ReadsOurFile)
{
    auto page = VaraZadorirUrl::initWithOwner(nullptr);
    page->setLinkUrl(QStringLiteral("http://site.test/a"), false);
    // One occurrence of the link is spread over four lists, so the four calls belong together and
    // keep the lists equally long.
    page->addOnPageUrl(QStringLiteral("http://site.test/"));
    page->addOnPageName(QStringLiteral("Home"));
    page->addOnPageLinkText(QStringLiteral("A"));
    page->addNofollow(true);
    page->setFileSizeCompressed(4096);
    page->setResponseTimeInterval(0.5);
    CrawlDataWriter::Source source;
    source.collection = {page};
    source.insecureList = {
        QVariantMap{{"type", 0}, {"url", "http://site.test/a"}, {"array", QStringList{"http://site.test/b"}}}};
    const auto bytes = CrawlDataWriter::getDataWithAllLinks(source, true);
    // Two levels: the outer one fails when writing fails, the inner one is empty when there was
    // nothing to write.
    ASSERT_TRUE(bytes && bytes->has_value());
    // Removed with its contents when the test ends, so the file must be used before then.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ours.data"));
    ASSERT_TRUE(KeyedArchive::writeBytes(path, **bytes));

    // Kinds are checked on the Python side: integers, reals and booleans each as the format has them.
    const QString script = QStringLiteral(R"(
import plistlib, sys, json
top = plistlib.load(open(sys.argv[1], 'rb'))
assert top['$archiver'] == 'NSKeyedArchiver' and top['$version'] == 100000
objs = top['$objects']
def get(o):
    if isinstance(o, plistlib.UID):
        return get(objs[o.data])
    if isinstance(o, dict) and '$class' in o:
        if 'NS.keys' in o:
            return {get(k): get(v) for k, v in zip(o['NS.keys'], o['NS.objects'])}
        return [get(v) for v in o['NS.objects']]
    return o
root = get(top['$top']['root'])
link = root['varazadorirUrls'][0]
assert type(link['fileSizeCompressed']) is int and type(link['wordCount']) is int
assert type(link['responseTimeInterval']) is float and link['isHTML'] is True
assert link['nofollow'] == [True] and link['linkedImages'] == []
print(json.dumps({'root': sorted(root), 'keys': len(link), 'url': link['linkUrl'], 'kb': link['fileSizeCompressed'],
                  'words': link['wordCount'], 'onPage': link['onPageUrl'], 'insecure': root['insecureList']}))
)");
    // If Python failed, its output does not parse and the map is empty, so the checks below fail
    // without a crash.
    const QVariantMap seen = QJsonDocument::fromJson(runPython(script, path)).toVariant().toMap();
    // No misspelled words or orphans were given, so their keys are absent.
    EXPECT_EQ(seen.value("root").toStringList(),
              (QStringList{"insecureList", "selectedSiteID", "selectedSiteName", "varazadorirUrls"}));
    EXPECT_EQ(seen.value("keys").toInt(), 40);  // every key but the two written only when set
    EXPECT_EQ(seen.value("url").toString(), QStringLiteral("http://site.test/a"));
    // The size is stored in KB: 4096 / 1024 = 4.
    EXPECT_EQ(seen.value("kb").toInt(), 4);
    // The word count was never set, and the record's starting value of -1 is written as it is.
    EXPECT_EQ(seen.value("words").toInt(), -1);
    EXPECT_EQ(seen.value("onPage").toStringList(), QStringList{"http://site.test/"});
    // value(0) gives an empty variant for an empty list, where an index would be out of range.
    EXPECT_EQ(seen.value("insecure").toList().value(0).toMap().value("array").toStringList(),
              QStringList{"http://site.test/b"});
}

// Goes the other way: Python builds the object table and our reader loads it. add() appends an
// object and returns its index as a UID; '$null' holds index 0, so the two class entries become 1
// and 2. val() stores the contents of a container before the container itself, which then holds
// only UIDs.
TEST(CrawlDataPlistlib, LoadsAFilePlistlibWrote)
{
    // Laid out as the desktop archiver does, with immutable classes and shared values.
    const QString script = QStringLiteral(R"(
import plistlib, sys
from plistlib import UID
objs = ['$null']
def add(o):
    objs.append(o); return UID(len(objs) - 1)
dict_class = add({'$classname': 'NSDictionary', '$classes': ['NSDictionary', 'NSObject']})
arr_class = add({'$classname': 'NSArray', '$classes': ['NSArray', 'NSObject']})
def val(v):
    if isinstance(v, dict):
        return add({'NS.keys': [val(k) for k in v], 'NS.objects': [val(x) for x in v.values()], '$class': dict_class})
    if isinstance(v, list):
        return add({'NS.objects': [val(x) for x in v], '$class': arr_class})
    return add(v)
link = {'linkUrl': 'http://site.test/p', 'redir': 'http://site.test/q', 'status': '200 OK < 301 Moved',
        'onPageUrl': ['http://site.test/'], 'onPageName': ['Home'], 'onPageLinkText': ['P'], 'nofollow': [False],
        'fileSizeBytes': 2047, 'fileSizeCompressed': 1, 'responseTimeInterval': 0.75, 'isInternal': True,
        'isHTML': True, 'isInBadCollection': True, 'isInSEOManagersCollection': True, 'headings': ['H'],
        'linkedImages': ['http://site.test/i.png']}
root = val({'varazadorirUrls': [link], 'selectedSiteID': 'id-1', 'selectedSiteName': 'Py',
            'misspelledWordDictionary': {'recieve': ['http://site.test/p']},
            'insecureList': [{'type': 1, 'url': 'http://site.test/p', 'array': ['http://x.test/a.css']}]})
top = {'$archiver': 'NSKeyedArchiver', '$version': 100000, '$top': {'root': root}, '$objects': objs}
open(sys.argv[1], 'wb').write(plistlib.dumps(top, fmt=plistlib.FMT_BINARY))
)");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("py.data"));
    // The script prints nothing; its result is the file, and a failure is reported by runPython().
    runPython(script, path);
    const Result<QByteArray> bytes = KeyedArchive::readBytes(path);
    ASSERT_TRUE(bytes) << bytes.error().toStdString();
    CrawlDataReader reader;
    // Opening checks the archive and has to come before loading, which makes the records.
    const Result<void> opened = reader.open(*bytes);
    ASSERT_TRUE(opened) << opened.error().toStdString();
    const CrawlDataReader::Contents got = reader.loadDataFromDictionary(nullptr);
    // Must stop here on another count, as the first record is used below.
    ASSERT_EQ(got.records.size(), 1);
    const VaraZadorirUrl &p = *got.records[0];
    // The stored link has no actual address of its own; it follows from 'redir'.
    EXPECT_EQ(p.getActualurl(), QStringLiteral("http://site.test/q"));
    EXPECT_EQ(p.getStatus(), QStringLiteral("200 OK < 301 Moved"));
    EXPECT_EQ(p.getOnPageNameArray(), QStringList{"Home"});
    EXPECT_EQ(p.getNofollowArray(), QList<bool>{false});
    EXPECT_EQ(p.getFileSizeInBytes(), 2047);
    // Computed from the bytes in whole KB: 2047 / 1024 gives 1, with the rest dropped.
    EXPECT_EQ(p.getFilesize(), 1.0f);
    // Stored in KB already, so the 1 is taken over and not divided again.
    EXPECT_EQ(p.getFilesizecompressed(), 1.0f);
    EXPECT_DOUBLE_EQ(p.getResponseTime(), 0.75);
    EXPECT_TRUE(p.isInternal() && p.getIsHTML() && p.isInBadCollection());
    EXPECT_EQ(p.getHeadings(), QStringList{"H"});
    // The file does list a linked image, but the reader leaves it out of the record.
    EXPECT_TRUE(p.getFlattenedLinkedImagesArray().isEmpty());
    // Comes from 'isInSEOManagersCollection' and is kept beside the records, one flag for each,
    // not inside them.
    EXPECT_EQ(got.inPageStore, std::vector<bool>{true});
    EXPECT_EQ(got.siteID, QStringLiteral("id-1"));
    EXPECT_EQ(got.siteName, QStringLiteral("Py"));
    EXPECT_EQ(got.misspelledWords.value("recieve"), QStringList{"http://site.test/p"});
    ASSERT_EQ(got.insecureList.size(), 1);
    EXPECT_EQ(got.insecureList[0].value("type"), QVariant(1));
    EXPECT_EQ(got.insecureList[0].value("array").toStringList(), QStringList{"http://x.test/a.css"});
}

}  // namespace
