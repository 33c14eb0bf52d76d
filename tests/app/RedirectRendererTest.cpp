/*
 * Checks what RedirectRenderer turns a list of matches and a template into: the rendered text, the
 * preview, and the file that is saved. The fixture controls the input from two sides: settings go
 * through the defaults store, while the new site's start address and list-file flag come from
 * providers that read fixture fields. A test therefore changes a setting or a field and renders
 * again with the same renderer, and a setting holds until the test sets it again. Beeps and the
 * file panel pass through static UserInteraction handlers, which stand in for the user and are
 * cleared after each test.
 */
#include "MatchRecord.h"
#include "PageFactory.h"
#include "RedirectRenderer.h"
#include "ScopedDefaults.h"
#include "SiteRelativeUrl.h"
#include "StderrCapture.h"
#include "TemplateManager.h"
#include "UserDefaults.h"
#include "UserInteraction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string_view>

namespace {

// Where a template holds this pair of characters the renderer writes the line separator. Both
// belong to the marker: the arrow alone is U+21A9, and U+FE0E is the selector that asks for its
// text form.
const QString kMarker = QString::fromUtf16(u"\u21A9\uFE0E");
// Read once during static initialisation, so no setting made in a test can affect this copy.
const QString kHtaccess = TemplateManager::htaccessContent();

using namespace std::string_view_literals;
// Case tables hold NULs, so their texts carry their length.
QString text(std::u16string_view s)
{
    return QString::fromUtf16(s.data(), qsizetype(s.size()));
}

// GoogleTest builds a new object of this class for each test, so the beep count, start address and
// list-file flag begin at their defaults every time.
class RedirectRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Switch the store before the first setting is written, or "verbosity" would go to
        // whatever store was in use until then.
        UserDefaults::standard().useVolatileStore();
        defaults.set("verbosity", 1);
        UserInteraction::setBeepHandler([this] { ++beeps; });
        // The providers read the fields when called instead of copying them now. That is why
        // RootForms can assign startAddress and newFromListFile in a loop without registering
        // anything again.
        renderer.setNewSiteStartAddressProvider([this] { return startAddress; });
        renderer.setNewSiteFromListFileProvider([this] { return newFromListFile; });
    }
    void TearDown() override
    {
        // The handlers are static and would outlive the test, but their lambdas refer to this
        // fixture or to a test's local variables. Clearing them keeps a later call from reaching
        // destroyed objects.
        UserInteraction::setBeepHandler({});
        UserInteraction::setFilePanelHandler({});
    }

    // Builds one record. An empty "to" leaves both the new page and the status unset, which is how
    // an unmatched old page is represented; "selected" is still set then.
    std::shared_ptr<MatchRecord> match(const QString &from, const QString &to, const QString &status = "301",
                                       bool selected = true)
    {
        auto m = std::make_shared<MatchRecord>();
        m->from = makePage(from);
        if (!to.isEmpty()) {
            m->to = makePage(to);
            m->status = status;
        }
        m->selected = selected;
        return m;
    }
    std::shared_ptr<MatchRecord> custom(const QString &from, const QString &typed, bool external)
    {
        auto m = match(from, typed);
        m->custom = true;
        m->external = external;
        return m;
    }
    QString render(const QString &tpl, const QList<std::shared_ptr<MatchRecord>> &matches)
    {
        return renderer.getMatchesUsingTemplate(tpl, matches);
    }
    void set(const char *key, const QVariant &value) { defaults.set(key, value); }

    ScopedDefaults defaults;
    SiteRelativeUrl display{[] { return QStringLiteral("http://old.com"); },
                            [] { return QStringLiteral("http://new.com"); }};
    // Takes the address of "display", so it must stay declared after it: members are built in
    // order of declaration and destroyed in reverse.
    RedirectRenderer renderer{&display};
    QString startAddress = "new.com/";
    bool newFromListFile = false;
    int beeps = 0;
};

TEST_F(RedirectRendererTest, RootForms)
{
    // The page lives on new.com, yet that host appears in no expected rule. Only its path
    // "/about/" is used, so the text before it shows which source the root came from.
    const auto about = match("http://old.com/about.html", "http://new.com/about/");
    const struct {
        const char *root;
        const char *start;
        bool listFile;
        const char *expected;
    } cases[] = {
        // the root setting in normal form: scheme added, one trailing "/" dropped
        {"example.com/", "", false, "redirect 301 \"/about.html\" \"http://example.com/about/\"\n"},
        {"https://example.com", "", false, "redirect 301 \"/about.html\" \"https://example.com/about/\"\n"},
        // no root setting: the new site's start address in the same form
        {"", "www.example.org/", false, "redirect 301 \"/about.html\" \"http://www.example.org/about/\"\n"},
        // nothing known: "{root}" goes
        {"", "", false, "redirect 301 \"/about.html\" \"/about/\"\n"},
        // a list site's start value is a local file, never a root
        {"", "/home/user/new-pages.txt", true, "redirect 301 \"/about.html\" \"/about/\"\n"},
        {"example.com", "/home/user/new-pages.txt", true, "redirect 301 \"/about.html\" \"http://example.com/about/\"\n"},
        // a crawled local folder's start is a local path too
        {"", "/home/user/site/index.html", false, "redirect 301 \"/about.html\" \"/about/\"\n"},
        {"", "~/site/", false, "redirect 301 \"/about.html\" \"/about/\"\n"},
        {"", "file:///home/user/site/", false, "redirect 301 \"/about.html\" \"/about/\"\n"},
    };
    for (const auto &c : cases) {
        set("root", QString::fromLatin1(c.root));
        startAddress = QString::fromLatin1(c.start);
        newFromListFile = c.listFile;
        EXPECT_EQ(render(kHtaccess, {about}), QString::fromLatin1(c.expected)) << c.root << " " << c.start;
    }
}

// This renderer gets no list-file provider, so it has to decide from "newSiteSource": with 0 the
// start value gives no root, with 1 it does.
TEST_F(RedirectRendererTest, ListSiteFollowsTheSourceSettingByDefault)
{
    RedirectRenderer plain(&display);
    QString start = "/home/user/list.xml";
    // Captures "start" by reference, so the later assignment reaches the renderer without a new
    // provider.
    plain.setNewSiteStartAddressProvider([&] { return start; });
    const auto about = match("http://old.com/a", "http://new.com/b");
    set("newSiteSource", 0);
    EXPECT_EQ(plain.getMatchesUsingTemplate("{root}{new_page}", {about}), "/b");
    set("newSiteSource", 1);
    start = "new.com";
    EXPECT_EQ(plain.getMatchesUsingTemplate("{root}{new_page}", {about}), "http://new.com/b");
}

TEST_F(RedirectRendererTest, ExternalTargetAndLiteralRoot)
{
    set("root", "example.com/");
    const QString tpl = "{root}{new_page} {root-l}" + kMarker;
    EXPECT_EQ(render(tpl, {custom("http://old.com/x", "https://other.org/landing", true)}),
              "https://other.org/landing {root-l}\n");
    EXPECT_EQ(render(tpl, {custom("http://old.com/x", "/typed/path", false)}),
              "http://example.com/typed/path example.com/\n");
    // No root known: "{root-l}" stays too.
    set("root", "");
    // The start address has to go too, since it takes over as the root when the setting is empty.
    startAddress = "";
    EXPECT_EQ(render(tpl, {match("http://old.com/x", "http://new.com/y")}), "/y {root-l}\n");
}

TEST_F(RedirectRendererTest, OldRootJoinsWithOneSlash)
{
    const struct {
        const char *oldRoot;
        const char *expected;
    } cases[] = {
        {"", "/a|"},
        {"http://old.com/", "http://old.com/a|"},
        {"http://old.com", "http://old.com/a|"},
        {"//", "//a|"},
    };
    for (const auto &c : cases) {
        set("old_root", QString::fromLatin1(c.oldRoot));
        EXPECT_EQ(render("{old_page}|", {match("http://old.com/a", "http://new.com/b")}),
                  QString::fromLatin1(c.expected)) << c.oldRoot;
    }
}

TEST_F(RedirectRendererTest, LineSeparators)
{
    const QList<std::shared_ptr<MatchRecord>> two{match("http://old.com/a", "http://new.com/b"),
                                                  match("http://old.com/c", "http://new.com/d")};
    // 0 is LF, 1 is CR and 2 is CRLF. Values outside that range, here 5 and -1, fall back to LF.
    const struct {
        QVariant value;
        const char *expected;
    } cases[] = {
        {0, "/a /b\n/c /d\n"},
        {1, "/a /b\r/c /d\r"},
        {2, "/a /b\r\n/c /d\r\n"},
        {5, "/a /b\n/c /d\n"},
        {-1, "/a /b\n/c /d\n"},
    };
    for (const auto &c : cases) {
        set("lineSeparator", c.value);
        EXPECT_EQ(render("{old_page} {new_page}" + kMarker, two), QString::fromLatin1(c.expected));
    }
    // Without a marker all rules follow each other on one line; a typed line break passes through.
    set("lineSeparator", 0);
    // The template is repeated for each match and nothing is put between the copies, so the
    // trailing space is the template's own.
    EXPECT_EQ(render("{old_page} ", two), "/a /c ");
    EXPECT_EQ(render("{old_page}\r\n", two), "/a\r\n/c\r\n");
}

TEST_F(RedirectRendererTest, WhichMatchesAreWritten)
{
    auto unticked = match("http://old.com/u", "http://new.com/u2", "301", false);
    auto unmatched = match("http://old.com/n", "");
    // Ticked, so that only the missing new page can keep this record out.
    unmatched->selected = true;
    auto noFrom = match("http://old.com/f", "http://new.com/f2");
    noFrom->from.reset();
    auto same = match("http://old.com/same", "http://new.com/same", "302");
    auto moved = match("http://old.com/old", "http://new.com/new", "");
    // A missing status does not exclude a match; "{status}" becomes empty and the rule starts with
    // "[]".
    moved->status.reset();
    const QList<std::shared_ptr<MatchRecord>> all{unticked, unmatched, noFrom, same, moved};
    const QString tpl = "[{status}]{old_page}>{new_page}" + kMarker;

    // Three of the five are left out: the unticked one, the one without a new page and the one
    // without an old page.
    EXPECT_EQ(render(tpl, all), "[302]/same>/same\n[]/old>/new\n");
    set("dontIncludeExactURLMatches", true);
    // "same" counts as an exact match although its hosts differ, old.com and new.com: the paths
    // are equal.
    EXPECT_EQ(render(tpl, all), "[]/old>/new\n");
    // The rules follow the list's order.
    set("dontIncludeExactURLMatches", false);
    EXPECT_EQ(render(tpl, {moved, same}), "[]/old>/new\n[302]/same>/same\n");
    // Unknown words in braces stay.
    EXPECT_EQ(render("{other} {status", {same}), "{other} {status");
}

// Each value names its page whatever the page's address holds: one argument or field, on one line.
TEST_F(RedirectRendererTest, RulesNameThePagesWhateverTheirAddressesHold)
{
    set("root", "new.com");
    // A template that is not built in gets plain URL text: percent-encoded, without added quotes.
    const QString user = "{old_page} {root}{new_page}" + kMarker;
    // One pair of addresses gives three texts. In the htaccess rule the old page loses its query
    // and is decoded, then quotes and backslashes get a backslash: "%5C" becomes two backslashes.
    // Some escapes must stay: "%2F", so that it is not taken for a path separator, and the "%7B"
    // after "$", so that no "${" appears, though its closing "%7D" is decoded. The new page stays
    // URL text in all three. A stray "%" as in "50%.html" becomes "%25" in URL text.
    const struct {
        std::u16string_view from;
        std::u16string_view to;
        std::u16string_view htaccess;  // the server compares the decoded path, inside quotes
        std::u16string_view csv;       // quoted fields of URL text
        std::u16string_view user;      // URL text
    } cases[] = {
        {u"http://old.com/a b.html"sv, u"http://new.com/moved/a b.html"sv,
         u"redirect 301 \"/a b.html\" \"http://new.com/moved/a%20b.html\"\n"sv,
         u"\"/a%20b.html\",\"http://new.com/moved/a%20b.html\"\n"sv,
         u"/a%20b.html http://new.com/moved/a%20b.html\n"sv},
        {u"http://old.com/i%20http://evil.example/%20j.html"sv, u"http://new.com/j.html"sv,
         u"redirect 301 \"/i http://evil.example/ j.html\" \"http://new.com/j.html\"\n"sv,
         u"\"/i%20http://evil.example/%20j.html\",\"http://new.com/j.html\"\n"sv,
         u"/i%20http://evil.example/%20j.html http://new.com/j.html\n"sv},
        {u"http://old.com/say \"hi\".html"sv, u"http://new.com/q\"uote"sv,
         u"redirect 301 \"/say \\\"hi\\\".html\" \"http://new.com/q%22uote\"\n"sv,
         u"\"/say%20%22hi%22.html\",\"http://new.com/q%22uote\"\n"sv,
         u"/say%20%22hi%22.html http://new.com/q%22uote\n"sv},
        {u"http://old.com/t\tx\0y.html"sv, u"http://new.com/t\tz"sv,
         u"redirect 301 \"/t\tx%00y.html\" \"http://new.com/t%09z\"\n"sv,
         u"\"/t%09x%00y.html\",\"http://new.com/t%09z\"\n"sv,
         u"/t%09x%00y.html http://new.com/t%09z\n"sv},
        {u"http://old.com/caf\u00E9.html"sv, u"http://new.com/moved/caf\u00E9.html"sv,
         u"redirect 301 \"/caf\u00E9.html\" \"http://new.com/moved/caf%C3%A9.html\"\n"sv,
         u"\"/caf%C3%A9.html\",\"http://new.com/moved/caf%C3%A9.html\"\n"sv,
         u"/caf%C3%A9.html http://new.com/moved/caf%C3%A9.html\n"sv},
        {u"http://old.com/a,b.html?x=1,2"sv, u"http://new.com/c,d.html"sv,
         u"redirect 301 \"/a,b.html\" \"http://new.com/c,d.html\"\n"sv,
         u"\"/a,b.html?x=1,2\",\"http://new.com/c,d.html\"\n"sv,
         u"/a,b.html?x=1,2 http://new.com/c,d.html\n"sv},
        // an escaped "%", a stray one, "%2F", "${", a backslash
        {u"http://old.com/100%25/50%.html"sv, u"http://new.com/{x}|"sv,
         u"redirect 301 \"/100%/50%.html\" \"http://new.com/%7Bx%7D%7C\"\n"sv,
         u"\"/100%25/50%25.html\",\"http://new.com/%7Bx%7D%7C\"\n"sv,
         u"/100%25/50%25.html http://new.com/%7Bx%7D%7C\n"sv},
        {u"http://old.com/a%2Fb/$%7BHOME%7D%5C"sv, u"http://new.com/b"sv,
         u"redirect 301 \"/a%2Fb/$%7BHOME}\\\\\" \"http://new.com/b\"\n"sv,
         u"\"/a%2Fb/$%7BHOME%7D%5C\",\"http://new.com/b\"\n"sv,
         u"/a%2Fb/$%7BHOME%7D%5C http://new.com/b\n"sv},
        // what the preview would change, and bytes that are no UTF-8, stay encoded
        {u"http://old.com/a%C2%A0b%E2%80%A8c%E2%80%AEd/caf%E9"sv, u"http://new.com/b"sv,
         u"redirect 301 \"/a%C2%A0b%E2%80%A8c%E2%80%AEd/caf%E9\" \"http://new.com/b\"\n"sv,
         u"\"/a%C2%A0b%E2%80%A8c%E2%80%AEd/caf%E9\",\"http://new.com/b\"\n"sv,
         u"/a%C2%A0b%E2%80%A8c%E2%80%AEd/caf%E9 http://new.com/b\n"sv},
    };
    for (const auto &c : cases) {
        const auto m = match(text(c.from), text(c.to));
        SCOPED_TRACE(text(c.from).toStdString());
        EXPECT_EQ(render(TemplateManager::htaccessContent(), {m}), text(c.htaccess));
        EXPECT_EQ(render(TemplateManager::csvContent(), {m}), text(c.csv));
        EXPECT_EQ(render(user, {m}), text(c.user));
    }
}

TEST_F(RedirectRendererTest, InsertedValuesCannotChangeTheRules)
{
    set("root", "example.com");
    // The marker appears once, so each expected text must be a single line however many breaks the
    // values contain.
    const QString tpl = "{status} {old_page} {root}{new_page}" + kMarker;
    // Line breaks, braces and the marker inside a value are percent-encoded. For "/x\r\nredirect
    // ..." the break becomes "%0D%0A", so the rest stays part of the same address instead of
    // starting a rule. The status is treated likewise: "301\n{new_page}" gives
    // "301%0A%7Bnew_page%7D".
    const struct {
        const char16_t *typed;
        const char16_t *status;
        const char16_t *expected;
    } cases[] = {
        {u"/x\r\nredirect 301 / http://evil.example/", u"301",
         u"301 /old http://example.com/x%0D%0Aredirect%20301%20/%20http://evil.example/\n"},
        {u"/x\u2028y\u0085z", u"301", u"301 /old http://example.com/x%E2%80%A8y%C2%85z\n"},
        // placeholders and the marker inside a value are not looked at again
        {u"/a{root}{old_page}{root-l}", u"301", u"301 /old http://example.com/a%7Broot%7D%7Bold_page%7D%7Broot-l%7D\n"},
        {u"/a\u21A9\uFE0Eb", u"301", u"301 /old http://example.com/a%E2%86%A9%EF%B8%8Eb\n"},
        {u"/ok", u"301\n{new_page}", u"301%0A%7Bnew_page%7D /old http://example.com/ok\n"},
    };
    for (const auto &c : cases) {
        auto m = custom("http://old.com/old", QString::fromUtf16(c.typed), false);
        m->status = QString::fromUtf16(c.status);
        EXPECT_EQ(render(tpl, {m}), QString::fromUtf16(c.expected));
    }
    // The old root and the start address are values too.
    set("root", "");
    set("old_root", "http://old.com\n");
    startAddress = "new.com/\r";
    EXPECT_EQ(render("{old_page} {root}{new_page} {root-l}" + kMarker, {match("http://old.com/a", "http://new.com/b")}),
              "http://old.com%0A/a http://new.com/%0D/b new.com/%0D\n");
}

// Copies of the built-in templates stored before their values were quoted render as today's.
TEST_F(RedirectRendererTest, StoredCopiesOfTheOldBuiltInTemplatesRenderAsTodays)
{
    // The space and the comma make a difference in quoting or encoding visible.
    const auto m = match("http://old.com/a b", "http://new.com/c,d");
    EXPECT_EQ(render("redirect {status} {old_page} {root}{new_page}" + kMarker, {m}),
              render(TemplateManager::htaccessContent(), {m}));
    EXPECT_EQ(render("{old_page},{root}{new_page}" + kMarker, {m}), render(TemplateManager::csvContent(), {m}));
    // The comparison above would also hold if both sides were wrong in the same way, so the text
    // itself is fixed here. The quotes are not in the template passed in; the renderer adds them
    // for this stored form.
    EXPECT_EQ(render("{old_page},{root}{new_page}" + kMarker, {m}), "\"/a%20b\",\"http://new.com/c,d\"\n");
}

TEST_F(RedirectRendererTest, TemplateLookUpForTheOutput)
{
    // Carries its own separator, 2 for CRLF, unlike the built-in template stored beside it.
    QVariantMap crlf{{"name", "crlf"}, {"content", "{old_page}" + kMarker}, {"extension", "map"}, {"lineSeparator", 2}};
    set("templates", QVariantList{TemplateManager::builtInTemplates().at(0), crlf});
    const auto m = match("http://old.com/a", "http://new.com/b");

    // Nothing found: beep and log, no preview.
    {
        StderrCapture capture;
        EXPECT_FALSE(renderer.refreshPreview("missing", {m}).has_value());
        EXPECT_TRUE(capture.text().contains("unable to find a template"));
    }
    EXPECT_FALSE(renderer.viewOutput("missing"));
    // One beep from refreshPreview and one from viewOutput.
    EXPECT_EQ(beeps, 2);

    // The pop-up's template, with its own separator copied into the settings.
    EXPECT_TRUE(renderer.viewOutput("crlf"));
    // Using the template overwrites the user's setting, and the value stays. This is why the
    // htaccess preview below also ends in CRLF.
    EXPECT_EQ(UserDefaults::standard().integerForKey("lineSeparator"), 2);
    EXPECT_EQ(renderer.refreshPreview("crlf", {m}), QString("/a\r\n"));

    // "selectedTemplate" wins over the pop-up; a template without a separator leaves the setting.
    set("selectedTemplate", "htaccess");
    EXPECT_EQ(renderer.refreshPreview("crlf", {m}), QString("redirect 301 \"/a\" \"http://new.com/b\"\r\n"));
    // An unknown "selectedTemplate" falls back to the pop-up.
    set("selectedTemplate", "gone");
    EXPECT_EQ(renderer.refreshPreview("crlf", {m}), QString("/a\r\n"));

    // The extension is looked up by the name given; "selectedTemplate", still "gone" here, plays
    // no part.
    EXPECT_EQ(RedirectRenderer::extensionForTemplateWithName("crlf"), QString("map"));
    EXPECT_FALSE(RedirectRenderer::extensionForTemplateWithName("gone").has_value());
}

TEST_F(RedirectRendererTest, SavingWritesTheWholeTextOrNothing)
{
    QTemporaryDir dir;
    set("templates", TemplateManager::builtInTemplates());
    // The accented letter makes the encoding show: it is two bytes in UTF-8 but one in Latin-1.
    const QString text = QString::fromUtf16(u"redirect 301 /caf\u00E9 /b\n");

    QList<FilePanelRequest> asked;
    QString answer = dir.filePath("rules");
    // Plays the user: records what the panel was asked for and returns the path in "answer". An
    // empty path means the panel was cancelled.
    UserInteraction::setFilePanelHandler([&](const FilePanelRequest &r) {
        asked.append(r);
        return answer;
    });
    EXPECT_FALSE(RedirectRenderer::saveViewOutput(text, ""));  // no template chosen: no panel
    EXPECT_TRUE(asked.isEmpty());

    EXPECT_TRUE(RedirectRenderer::saveViewOutput(text, "htaccess"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].kind, FilePanelRequest::Kind::Save);
    EXPECT_EQ(asked[0].extensions, QStringList{"txt"});
    QFile written(dir.filePath("rules.txt"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), text.toUtf8());  // UTF-8, no byte-order mark

    answer.clear();  // cancelled
    EXPECT_FALSE(RedirectRenderer::saveViewOutput(text, "csv"));

    StderrCapture capture;
    // The parent folder does not exist, so the file cannot be opened. The failure must be returned
    // and logged, and no file may appear.
    const QString badPath = dir.filePath("missing-folder/rules.txt");
    EXPECT_FALSE(RedirectRenderer::writeOutput(text, badPath));
    EXPECT_TRUE(capture.text().contains("Unsuccessful exporting data to " + badPath));
    EXPECT_FALSE(QFile::exists(badPath));
}

// The template's extension is added only to a name typed without one.
TEST_F(RedirectRendererTest, SavedFileNameKeepsTheExtensionTheUserTyped)
{
    set("templates", QVariantList{QVariantMap{{"name", "server"}, {"content", "x"}, {"extension", "htaccess"}},
                                  QVariantMap{{"name", "plain"}, {"content", "x"}, {"extension", ""}}});
    struct Case {
        const char *tpl;
        const char *typed;
        const char *saved;
    };
    // A typed extension wins even if it differs from the template's, as "rules.conf" does, and its
    // case is kept. An empty template extension adds nothing, not even a dot.
    const Case cases[] = {
        {"server", "rules", "rules.htaccess"},
        {"server", "rules.conf", "rules.conf"},
        {"server", "rules.htaccess", "rules.htaccess"},
        {"server", "rules.HTACCESS", "rules.HTACCESS"},
        {"plain", "rules", "rules"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // A new folder for each case, so the listing below holds only what this save wrote and
        // would also reveal a second file under another name.
        QTemporaryDir dir;
        UserInteraction::setFilePanelHandler([&](const FilePanelRequest &) { return dir.filePath(c.typed); });
        ASSERT_TRUE(RedirectRenderer::saveViewOutput("x", c.tpl));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{c.saved});
    }
}

} // namespace
