/*
 * Checks how a crawl decides which addresses belong to the site, which links it already knows and
 * which it refuses before asking for them. In the first half a test sets controls, defaults or
 * domains on a hub fixture, registers or adds records and then asks the hub one question. The
 * second half builds ScopeRules directly over its own list, link store, owner and control values,
 * so its answers come from the rules without the hub. Tables hold rows that differ in few inputs,
 * so a failing row points at the rule that broke. Where an answer depends on registered records or
 * lists, a row gets a fresh object.
 */
#include "CrawlTestSupport.h"
#include "HlvnConfigManager.h"
#include "HubLinkStore.h"
#include "Localization.h"
#include "ScopeRules.h"
#include "ScopedDefaults.h"
#include "UserDefaults.h"
#include "VaraZadorirUrlOwner.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so records and domains given to the hub in
// one test do not reach the next.
class ScopeRulesTest : public ::testing::Test {
protected:
    ScopedDefaults defaults;
    HubFixture f;
};

// One lookup: a record is registered under one key and asked for by another address. Each option
// flag allows one way of altering the asked key, and the rows come largely in pairs with the flag
// on and off, which ties a hit to that flag.
struct LookupCase {
    const char *name;
    const char *registered; // key the record is registered under
    const char *asked;
    bool internal;
    bool withIgnore;    // ask with an unrelated record to ignore
    bool queryOption;   // qsButton on
    bool slashOption;   // slashButton on
    bool ignoreScheme;  // default "ignoreScheme"
    bool sessidOption;  // ignoreSessid on (default parameter)
    bool found;
};

TEST_F(ScopeRulesTest, LookupKeyRules)
{
    const LookupCase cases[] = {
        {"fragment cut", "http://h/p", "http://h/p#top", true, false, false, false, false, false, true},
        {"hash-bang kept", "http://h/#!/a", "http://h/#!/a", true, false, false, false, false, false, true},
        {"hash-bang not cut to the page", "http://h/", "http://h/#!/a", true, false, false, false, false, false, false},
        {"hash-bang after a fragment keeps both", "http://h/p", "http://h/p#a#!b", true, false, false, false, false, false, false},
        {"hash-bang after a fragment", "http://h/p#a#!b", "http://h/p#a#!b", true, false, false, false, false, false, true},
        {"numeric reference cut at its #", "http://h/p?a=1&", "http://h/p?a=1&#38;b", true, false, false, false, false, false, true},
        {"internal query cut with the option", "http://h/p", "http://h/p?a=1", true, false, true, false, false, false, true},
        {"external query kept", "http://h/p", "http://h/p?a=1", false, false, true, false, false, false, false},
        {"query kept without the option", "http://h/p", "http://h/p?a=1", true, false, false, false, false, false, false},
        {"trailing slash ignored", "http://h/dir", "http://h/dir/", true, false, false, true, false, false, true},
        {"trailing slash kept without the option", "http://h/dir", "http://h/dir/", true, false, false, false, false, false, false},
        {"https finds http with ignoreScheme", "http://h/p", "https://h/p", true, false, false, false, true, false, true},
        {"scheme variant off by default", "http://h/p", "https://h/p", true, false, false, false, false, false, false},
        {"no variant when an ignored record is given", "http://h/p", "https://h/p", true, true, false, false, true, false, false},
        {"session id removed", "http://h/p", "http://h/p?sid=9", false, false, false, false, false, true, true},
        {"session id variant needs the option", "http://h/p", "http://h/p?sid=9", false, false, false, false, false, false, false},
        {"empty url", "http://h/p", "", true, false, false, false, false, false, false},
    };
    for (const LookupCase &c : cases) {
        SCOPED_TRACE(c.name);
        HubFixture h;
        h.controls.setValue(CrawlControl::qsButton, c.queryOption ? 1 : 0);
        h.controls.setValue(CrawlControl::slashButton, c.slashOption ? 1 : 0);
        h.controls.setValue(CrawlControl::ignoreSessid, c.sessidOption ? 1 : 0);
        defaults.set("ignoreScheme", c.ignoreScheme);
        const auto known = VaraZadorirUrl::create();
        h.hub.addToLookup(known, QString::fromUtf8(c.registered));
        // This record is not registered under any key. Passing it is enough to stop the scheme
        // variant when the first key finds nothing, which the row with both flags shows.
        const auto other = c.withIgnore ? VaraZadorirUrl::create() : nullptr;
        const auto answer = h.hub.weHaveThisOneAlready(QString::fromUtf8(c.asked), other, c.internal);
        // Pointers are compared, so a hit counts only if it is the very record registered above.
        EXPECT_EQ(answer == known, c.found);
    }
}

// A record must not be reported as a duplicate of itself, and a lookup before anything was
// registered must answer null.
TEST_F(ScopeRulesTest, LookupAnswersNothingForTheIgnoredRecordOrWithoutTable)
{
    // Has to come before the first addToLookup, as it asks a hub that has no entries yet.
    EXPECT_EQ(f.hub.weHaveThisOneAlready(QStringLiteral("http://h/p"), nullptr, true), nullptr);
    const auto self = VaraZadorirUrl::create();
    f.hub.addToLookup(self, QStringLiteral("http://h/p"));
    EXPECT_EQ(f.hub.weHaveThisOneAlready(QStringLiteral("http://h/p"), self, true), nullptr);
    // The record registered under a key that is the one to ignore: the scheme variant is still tried.
    defaults.set("ignoreScheme", true);
    const auto secure = VaraZadorirUrl::create();
    f.hub.addToLookup(secure, QStringLiteral("https://h/p"));
    EXPECT_EQ(f.hub.weHaveThisOneAlready(QStringLiteral("http://h/p"), self, true), secure);
}

// One host comparison. A host of nullopt stands for an address without a host, which counts as
// internal only when the domain list is empty.
struct HostCase {
    const char *name;
    QStringList domains;
    std::optional<QString> host;
    bool subdomains;
    bool internal;
};

TEST_F(ScopeRulesTest, CompareHost)
{
    const QStringList site{QStringLiteral("example.com")};
    const HostCase cases[] = {
        {"empty domain list: any host", {}, QStringLiteral("other.org"), false, true},
        {"empty domain list: missing host", {}, std::nullopt, false, true},
        {"exact", site, QStringLiteral("example.com"), false, true},
        {"case-sensitive without subdomains", site, QStringLiteral("Example.com"), false, false},
        {"subdomain needs the option", site, QStringLiteral("www.example.com"), false, false},
        {"subdomain", site, QStringLiteral("www.example.com"), true, true},
        {"subdomain ignores case", site, QStringLiteral("WWW.EXAMPLE.COM"), true, true},
        {"parent of a listed subdomain", {QStringLiteral("www.example.com")}, QStringLiteral("example.com"), true, true},
        {"equal length, different host", site, QStringLiteral("exbmple.com"), true, false},
        {"suffix without a dot is not a subdomain", site, QStringLiteral("badexample.com"), true, false},
        {"missing host", site, std::nullopt, true, false},
        {"second domain", {QStringLiteral("a.org"), QStringLiteral("example.com")}, QStringLiteral("example.com"), false, true},
        {"internationalised host against its ACE form", {QStringLiteral("xn--bcher-kva.de")}, QStringLiteral("bücher.de"), false, true},
    };
    for (const HostCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The hub and the call get the same list, so the row holds whichever of the two is read.
        // Both the list and the control are overwritten in each pass, which is why one hub can
        // serve all rows.
        f.hub.setDomains(c.domains);
        f.controls.setValue(CrawlControl::subdomainButton, c.subdomains ? 1 : 0);
        EXPECT_EQ(f.hub.compareHost(c.host, c.domains), c.internal);
    }
}

TEST_F(ScopeRulesTest, IsMailtoEtc)
{
    const std::pair<const char *, bool> cases[] = {
        {"mailto:a@b.c", true},       {"MAILTO:a@b.c", true},          {"javascript:void(0)", true},
        {"tel:+123", true},           {"http://h/p?call=tel:1", true}, {"data:image/png;base64,AA", true},
        {"{{placeholder}}", true},    {"%7B%7Bx%7D%7D", true},         {"%7b%7bx", false},
        {"telephone.html", false},    {"http://h/p", false},           {"whatsapp:x", true},
        {"x:Data:y", true},           {"a:b:c", false},                {"Skype:", true},
        {":tel", false},              {"el:x", false},                 {"javascript", false},
        // Beyond ASCII, case folding decides: the long s folds to "s".
        {"\xc5\xbfkype:x", true},      {"caf\xc3\xa9:tel:1", true},      {"caf\xc3\xa9:x", false},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        // Decoding as UTF-8 matters for the last rows: the bytes C5 BF are the single character
        // U+017F, which folds to "s". Read as Latin-1 they would be two characters and "skype"
        // would not be found.
        EXPECT_EQ(VaraZadorirHub::isMailtoEtc(QString::fromUtf8(text)), expected);
    }
}

TEST_F(ScopeRulesTest, TermsMatchInListOrderAndSkipOneCharacterTerms)
{
    // "x" occurs in the first address, in "x.pdf", and is still missing from the answer because
    // one-character terms are skipped.
    const QStringList terms{QStringLiteral("x"), QStringLiteral("/private/"), QStringLiteral("*.pdf$"),
                            QStringLiteral("logout")};
    EXPECT_EQ(VaraZadorirHub::string(QStringLiteral("http://h/private/x.pdf"), terms),
              (QStringList{QStringLiteral("/private/"), QStringLiteral("*.pdf$")}));
    // Here "x" is the one term that occurs, so nothing is left to report, and that is given as
    // nullopt rather than as an empty list.
    EXPECT_FALSE(VaraZadorirHub::string(QStringLiteral("http://h/x"), terms).has_value());
    EXPECT_FALSE(VaraZadorirHub::string(QStringLiteral("anything"), std::nullopt).has_value());
}

// A configuration whose ignore text can be changed between questions. The text is parsed again on
// each request.
class IgnoreList : public HlvnConfigManager {
public:
    QString field;
    int asked = 0;
    std::optional<QStringList> getIgnoreArray() override
    {
        ++asked;
        return ignoreArrayFromText(field);
    }
};

TEST_F(ScopeRulesTest, IgnoreListFromTheConfiguration)
{
    IgnoreList config;
    EXPECT_FALSE(f.hub.shouldBeIgnored(QStringLiteral("http://h/logout")));  // no adapter
    f.hub.setConfigManager(&config);
    // The field is changed after the hub has the adapter, so the hub must ask for the list again
    // each time; a list kept from the first question would fail the checks below. Separators and
    // white space alone give no terms.
    config.field = QStringLiteral(" , \n");
    EXPECT_FALSE(f.hub.shouldBeIgnored(QStringLiteral("http://h/logout")));
    // Commas split the text and white space, line ends included, is trimmed from each piece, which
    // gives "logout", "cart" and "q".
    config.field = QStringLiteral(" logout ,\ncart\n, q");
    EXPECT_TRUE(f.hub.shouldBeIgnored(QStringLiteral("http://h/logout")));
    // A term without wildcards ignores case, so "cart" finds "CART".
    EXPECT_TRUE(f.hub.shouldBeIgnored(QStringLiteral("http://h/CART")));
    EXPECT_FALSE(f.hub.shouldBeIgnored(QStringLiteral("http://h/query")));  // "q" is one character
    EXPECT_EQ(HlvnConfigManager::ignoreArrayFromText(QStringLiteral(" a ,, b\r\n")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// A ".." takes away the path part before it, so "/a/b/../c" becomes "/a/c" without any option. The
// option matters once no part is left: in "/a/../../x" the first ".." removes "a" and the second
// has nothing to remove, so it is simply dropped when tolerated.
TEST_F(ScopeRulesTest, ClimbingUpADirectory)
{
    struct Case {
        const char *in;
        bool tolerate;
        const char *out;
    } cases[] = {
        {"http://h/a/b/../c", false, "http://h/a/c"},
        {"http://h/a/b/c", false, "http://h/a/b/c"},
        {"http://h/../x", false, "http://h/../x"},
        {"http://h/../x", true, "http://h/x"},
        {"http://h/a/../../x", true, "http://h/x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        defaults.set("tolerateUpADirectory", c.tolerate);
        const auto url = StrictUrl::parse(QString::fromUtf8(c.in));
        // The parsed address is dereferenced below, so a failed parse has to end the test here.
        ASSERT_TRUE(url);
        EXPECT_EQ(f.hub.dealWithUpADirectory(*url).absoluteString(), QString::fromUtf8(c.out));
    }
}

TEST_F(ScopeRulesTest, TextHelpers)
{
    // The text is cut at its last slash unless that slash is the first character: "/only" stays
    // whole instead of becoming empty. Text without a slash comes back unchanged.
    const std::pair<const char *, const char *> paths[] = {
        {"http://h/dir/index.html", "http://h/dir"}, {"/only", "/only"}, {"noslash", "noslash"}, {"a/", "a"}};
    for (const auto &[in, out] : paths)
        EXPECT_EQ(VaraZadorirHub::stringByDeletingLastPathComponent(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    // An item that is empty after trimming is dropped, so the result can be shorter than the list
    // and positions need not correspond.
    EXPECT_EQ(VaraZadorirHub::trimEachItemInArray(QStringList{QStringLiteral(" a\n"), QStringLiteral(" \t"), QStringLiteral("b")}),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(VaraZadorirHub::trimEachItemInArray(std::nullopt).isEmpty());
}

TEST_F(ScopeRulesTest, InsecureLinkAndSessionParameter)
{
    // The question has a side effect: a true answer also sets the flag read below. The false cases
    // therefore have to come first, while the flag is still clear.
    EXPECT_FALSE(f.hub.isLinkHttpOnHttpsSite(QStringLiteral("http://h/a"), QStringLiteral("http://h/")));
    EXPECT_FALSE(f.hub.getHttpLinkFoundOnHttpsSite());
    // The scheme is compared with case, so "HTTP" is not counted as an insecure link.
    EXPECT_FALSE(f.hub.isLinkHttpOnHttpsSite(QStringLiteral("HTTP://h/a"), QStringLiteral("https://h/")));
    EXPECT_TRUE(f.hub.isLinkHttpOnHttpsSite(QStringLiteral("http://h/a"), QStringLiteral("https://h/")));
    EXPECT_TRUE(f.hub.getHttpLinkFoundOnHttpsSite());

    EXPECT_EQ(f.hub.getSessidParam(), QStringLiteral("sid="));
    f.controls.setValue(CrawlControl::sessidParam, QStringLiteral("PHPSESSID"));
    // The control holds the bare name and the "=" is appended, so the result can be searched for
    // in a query as it is.
    EXPECT_EQ(f.hub.getSessidParam(), QStringLiteral("PHPSESSID="));
}

// The host of the redirect target is appended to the domains. The old host stays, and is not
// listed a second time although the start page has it too.
TEST_F(ScopeRulesTest, RedirectedStartPageAddsItsHost)
{
    f.hub.setDomains({QStringLiteral("old.example")});
    const auto start = f.addRecord(QStringLiteral("http://old.example/"));
    start->setRedir(QStringLiteral("https://new.example/home"));
    f.hub.resetDomain(start);
    EXPECT_EQ(f.hub.getDomains(), (QStringList{QStringLiteral("old.example"), QStringLiteral("new.example")}));
}

TEST_F(ScopeRulesTest, Soft404ByUrlTerm)
{
    f.hub.setSoft404Array({QStringLiteral("not-found")});
    const auto record = f.addRecord(QStringLiteral("http://h/not-found.php"));
    const auto image = f.addRecord(QStringLiteral("http://h/logo.png"));
    EXPECT_FALSE(f.hub.performSoft404CheckOnThisUrl(record));  // check switched off
    defaults.set("shouldCheckForSoft404", true);
    // Same record and same term as in the first question, so the changed default alone explains
    // the new answer.
    EXPECT_TRUE(f.hub.performSoft404CheckOnThisUrl(record));
    EXPECT_FALSE(f.hub.performSoft404CheckOnThisUrl(image));  // not HTML, no term
}

// Titles are registered through the same addToLookup as addresses. The page registered here is the
// page that asks, and it still gets true: unlike the address lookup, this one does not leave out
// the asking record, so a page has to be asked about before its own title is registered.
TEST_F(ScopeRulesTest, UniqueTitles)
{
    const auto page = f.addRecord(QStringLiteral("http://h/a"));
    page->setLinkPageTitle(QStringLiteral("Home"));
    f.hub.addToLookup(page, QStringLiteral("Home"));
    EXPECT_FALSE(f.hub.weHaveThisTitleAlready(page));
    f.controls.setValue(CrawlControl::uniqueTitleButton, 1);
    EXPECT_TRUE(f.hub.weHaveThisTitleAlready(page));
    page->setLinkPageTitle(QStringLiteral("Other"));
    EXPECT_FALSE(f.hub.weHaveThisTitleAlready(page));
}

// ---- The scope rules alone, over plain objects ----

struct PlainScope {
    // Members are initialised in the order they are declared. The store is built from the list,
    // and the rules from the owner and the store, so this order has to stay.
    QList<twDataSource::Item> list;
    HubLinkStore store{list};
    VaraZadorirUrlOwner owner;
    CrawlControlValues controls;
    ScopeRules scope{owner, store, UserDefaults::standard()};

    // The rules get a pointer to the controls, so values a test sets later are seen by the next
    // question.
    PlainScope() { scope.setControls(&controls); }
    // The record is not added to the list or the store; the rules are asked about it directly.
    VaraZadorirUrl::Ptr record(const QString &url)
    {
        const auto r = VaraZadorirUrl::create();
        r->setLinkUrl(url, false);
        return r;
    }
};

TEST_F(ScopeRulesTest, OnlyTheSiteOwnOriginsGetCredentials)
{
    PlainScope p;
    p.scope.addDomainOf(p.record(QStringLiteral("http://h:8080/start")));
    // The start page was redirected to another host: that origin is the site's too.
    const auto moved = p.record(QStringLiteral("http://h:8080/old"));
    moved->setRedir(QStringLiteral("https://www.h/new"));
    p.scope.addDomainOf(moved);
    // "h" was offered by both records and is listed once.
    EXPECT_EQ(p.scope.domains(), (QStringList{QStringLiteral("h"), QStringLiteral("www.h")}));

    const std::pair<const char *, bool> cases[] = {
        {"http://h:8080/any/page", true},  {"HTTP://H:8080/", true},    {"https://www.h/x", true},
        {"https://www.h:443/x", true},     {"http://h/", false},        {"https://h:8080/", false},
        {"http://www.h/", false},          {"http://evil.h:8080/", false}, {"file:///etc/passwd", false},
    };
    for (const auto &[url, own] : cases) {
        SCOPED_TRACE(url);
        const QUrl address(QString::fromLatin1(url));
        EXPECT_EQ(p.scope.isSiteOwnOrigin(address), own);
        EXPECT_EQ(p.scope.credentialOriginFor(address).isEmpty(), !own);
    }
}

TEST_F(ScopeRulesTest, NewLinksThatAreNotRequestedEndWithTheirReason)
{
    const QString notChecked = hsHalvorn(QStringLiteral("Not checked"));
    const QString disallowed = hsHalvorn(QStringLiteral("Disallowed by robots.txt"));
    struct Case {
        const char *link;
        bool byRobots;       // the robots.txt control
        bool readsLocalFiles;
        QString status;      // "" when the link is to be requested
        // Not the same as refused: ftp and file links are turned away by their scheme and are not
        // marked as blacklisted.
        bool blacklisted;
    } cases[] = {
        {"http://h/page", false, false, QString(), false},
        {"http://h/private/page", false, false, notChecked, true},  // check blacklist
        {"http://h/cgi/run", true, false, disallowed, true},        // robots.txt
        {"http://h/cgi/run", false, false, QString(), false},       // robots.txt not observed
        {"ftp://h/file", false, false, notChecked, false},
        {"FTP://h/file", true, false, QString(), false},            // with robots.txt observed, ftp is fetched
        {"file:///etc/hosts", false, false, notChecked, false},
        {"file:///site/page.html", false, true, QString(), false},  // a local crawl reads its files
        {"http://h/private/cgi/x", true, false, disallowed, true},  // both: the last reason shows
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        PlainScope p;
        // The first list stops links from being checked. The other two, a blacklist and a
        // whitelist for following pages, are left empty here.
        p.scope.setLists(QStringList{QStringLiteral("private")}, std::nullopt, {});
        // The robots.txt terms are loaded in every row, so the control set below is what decides
        // whether they count.
        p.scope.setRobotsBlacklist(QStringList{QStringLiteral("/cgi/")});
        p.controls.setValue(CrawlControl::blacklistByRobotsTxtCheckBox, c.byRobots ? 1 : 0);
        const auto link = p.record(QString::fromLatin1(c.link));
        // The return value and the status must agree: a link is refused exactly when it has been
        // given a reason.
        EXPECT_EQ(p.scope.refuseNewLink(link, QString::fromLatin1(c.link), c.readsLocalFiles), !c.status.isEmpty());
        EXPECT_EQ(link->getStatus(), c.status);
        EXPECT_EQ(link->isBlacklisted(), c.blacklisted);
    }
}

TEST_F(ScopeRulesTest, FollowListsDecideWhichPagesAreLeftUnfollowed)
{
    struct Case {
        const char *page;
        std::optional<QStringList> blacklist;
        QStringList whitelist;
        bool start;
        bool blacklisted;
    } cases[] = {
        {"http://h/a", std::nullopt, {}, false, false},
        {"http://h/tmp/a", QStringList{u"tmp"_qs}, {}, false, true},
        {"http://h/tmp/", QStringList{u"tmp"_qs}, {}, true, true},  // the blacklist holds for the start too
        {"http://h/blog/a", std::nullopt, {u"/blog"_qs}, false, false},
        {"http://h/shop/a", std::nullopt, {u"/blog"_qs}, false, true},
        {"http://h/", std::nullopt, {u"/blog"_qs}, true, false},  // the start is followed outside the whitelist
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        PlainScope p;
        p.scope.setLists(std::nullopt, c.blacklist, c.whitelist);
        const auto page = p.record(QString::fromLatin1(c.page));
        // Has to be set before blacklistPage is called, since the start page is exempt from the
        // whitelist.
        page->setIsStartingPoint(c.start);
        EXPECT_EQ(p.scope.blacklistPage(page), c.blacklisted);
        EXPECT_EQ(page->isBlacklisted(), c.blacklisted);
    }
}

// A slash occurs in every http address, so matching "/" as ordinary text would refuse links to
// other sites too. It is therefore held against the host, and refuses just those in the domain
// list.
TEST_F(ScopeRulesTest, RobotsSlashShutsOnlyTheSitesOwnHosts)
{
    struct Case {
        QStringList disallowed;
        const char *url;
        bool refused;
    } cases[] = {
        {{u"/"_qs}, "http://h/anything", true},
        {{u"/"_qs}, "http://other/anything", false},
        {{u"/"_qs, u"/x/"_qs}, "http://other/x/y", true},  // other terms still match by text
        {{u"/x/"_qs}, "http://h/y", false},
        {{}, "http://h/anything", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        PlainScope p;
        // domains() gives access to the list itself, so assigning to it changes the rules.
        p.scope.domains() = {QStringLiteral("h")};
        p.scope.setRobotsBlacklist(c.disallowed);
        EXPECT_EQ(p.scope.robotsDisallows(QString::fromLatin1(c.url)), c.refused);
    }
    PlainScope none;
    EXPECT_FALSE(none.scope.robotsDisallows(QStringLiteral("http://h/")));  // no robots.txt read
}

} // namespace
