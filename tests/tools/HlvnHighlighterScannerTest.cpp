/*
 * Checks, by tables of input and expected result, how link values, base addresses and html tags
 * are read from raw page bytes and how an address becomes the file name of a page copy. Each
 * scanner case builds a new scanner, gives it a page and then reads from it, so no read position
 * carries over from one case to the next. A missing result and an empty one are kept apart
 * throughout.
 */
#include "HighlightCopyFile.h"
#include "HlvnHighlighterScanner.h"
#include "StderrCapture.h"
#include "ScopedDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads until the scanner returns no value. An empty link value is still a value, so it is
// collected and does not end the loop.
QStringList values(const QByteArray &page, bool trim)
{
    HlvnHighlighterScanner s;
    s.setPage(page);
    s.setUseEncoding(HsEncoding::UTF8);
    QStringList found;
    while (const auto v = s.getNextHref(false, trim))
        found.append(*v);
    return found;
}

}  // namespace

TEST(HlvnHighlighterScanner, TakesLinkValuesOfAnchorsAreasAndFrames)
{
    const QByteArray longValue = "<a href=\"" + QByteArray(1200, 'v') + "\">";
    // The blank in front of a value goes in both modes: " x " gives "x " untrimmed and "x"
    // trimmed. A value cut off by the end of the page is dropped, not returned in part.
    const struct {
        const char *name;
        QByteArray page;
        bool trim;
        QStringList expected;
    } cases[] = {
        {"hreflang passed over", "<a hreflang=\"en\" href=\"x\">", false, {"x"}},
        {"zref", "<a zref=\"z\">", false, {"z"}},
        {"href letters inside a class value", "<a class=\"linkhref\" href=\"y\">", false, {"y"}},
        {"empty value", "<a href=\"\">e</a>", false, {""}},
        {"no href: next tag", "<a name=\"n\"><a href=\"k\">", false, {"k"}},
        {"unquoted ends at a blank", "<a href=u title=t>", false, {"u"}},
        {"line feed and tab dropped", "<a href=\"a\nb\tc\">", false, {"abc"}},
        {"cut to 998 bytes", longValue, false, {QString(998, u'v')}},
        {"blanks kept without trim", "<a href=\" x \">", false, {"x "}},
        {"blanks trimmed", "<a href=\" x \">", true, {"x"}},
        {"entities", "<a href=\"?a=1&amp;b=2\">", false, {"?a=1&b=2"}},
        {"comments, scripts, images, iframes and link tags give nothing",
         "<!-- <a href=\"c\"> --><script><a href=\"s\"></script><img src=\"i\"><iframe src=\"f\"><link href=\"l\">"
         "<frame src=\"fr.html\"><area href=\"m\">",
         false,
         {"fr.html", "m"}},
        {"page ends inside a value", "<a href=\"open", false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(values(c.page, c.trim), c.expected);
    }
}

TEST(HlvnHighlighterScanner, FindsThePagesOwnBaseElement)
{
    // A page that was set but is empty gives an empty base, while a page without a usable base
    // element gives none.
    const struct {
        QByteArray page;
        std::optional<QString> base;
    } cases[] = {
        {"<head><base target=\"_top\"><base href=\"http://h/b/\"></head>", "http://h/b/"},
        {"<head><base href=\"http://h/a b/\"></head>", "http://h/a%20b/"},
        {"<head><base href='http://h/x/'></head>", "http://h/x/"},
        {"<head><base href=\"http://h/caf\xc3\xa9/\"></head>", std::nullopt},
        {"<head><base href=\"http://h/x/", std::nullopt},
        {"<head></head><p>x</p>", std::nullopt},
        {"", ""},
    };
    for (const auto &c : cases) {
        HlvnHighlighterScanner s;
        s.setPage(c.page);
        EXPECT_EQ(s.findBaseHref(), c.base) << c.page.toStdString();
    }
    HlvnHighlighterScanner none;
    // Has to stand before the call, because the message is written during it; text() then ends the
    // redirect.
    StderrCapture capture;
    EXPECT_EQ(none.findBaseHref(), std::nullopt);
    EXPECT_TRUE(capture.text().contains(QStringLiteral("findBaseHref: returning nil")));
}

TEST(HlvnHighlighterScanner, RecognisesHtmlStartTags)
{
    const struct {
        QByteArray tag;
        bool html;
    } cases[] = {{"<html>", true}, {"<HTML lang=en>", true}, {"<html\n>", true}, {"<htmlx>", false}, {"<head>", false}};
    for (const auto &c : cases) {
        HlvnHighlighterScanner s;
        s.setPage(c.tag);
        // The check judges the tag the scanner stands in, so it must first be moved into one.
        ASSERT_TRUE(s.moveIntoNextTag());
        EXPECT_EQ(s.isThisAHtmlTag(), c.html) << c.tag.toStdString();
    }
}

TEST(HighlightCopyFile, NamesTheCopyInsideItsFolder)
{
    QTemporaryDir dir;
    // The last part of the address that is not empty names the file, query included, cut to 200
    // characters before ".html" is added. A leading dot becomes '-', so ".." turns into "-." and
    // then "-..html".
    const struct {
        QString address;
        QString name;
    } cases[] = {
        {"http://h/dir/page.html?x=1", "page.html?x=1.html"},
        {"http://h/dir/", "dir.html"},
        {"http://h/..", "-..html"},
        {"http://h/a/.", "-.html"},
        {"/", "-.html"},
        {"", "-.html"},
        {"http://h/" + QString(300, u'n'), QString(200, u'n') + ".html"},
    };
    for (const auto &c : cases) {
        const QString path = HighlightCopyFile::pathFor(c.address, dir.path());
        EXPECT_EQ(QFileInfo(path).fileName(), c.name) << c.address.toStdString();
        // Comparing the folder as well shows that an address ending in ".." does not lead out of
        // it.
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
    }
    EXPECT_TRUE(HighlightCopyFile::pathFor(QStringLiteral("http://h/p")).endsWith(QStringLiteral("/temp/p.html")));
}
