/*
 * Pins how a record settles its own address: cleaning link and redirect texts, choosing the
 * effective address, comparing it with others and resolving a link against its page. A
 * RecordTestOwner supplies the slash and session id rules and logs the cleaned link as a
 * registered key; a redirect goes through the slash rule too but is not registered. Because
 * cleaning depends on these rules and on whether the record is internal, tests set both before the
 * link. StrictUrl, the type in which resolved links come back, has its own accept and refuse
 * table, and a last test feeds broken and huge texts through the same calls.
 */
#include "RecordTestOwner.h"
#include "StrictUrl.h"
#include "VaraZadorirUrl.h"

#include <gtest/gtest.h>

namespace {

// The unnamed namespace keeps this helper local to the source, so a function of the same name in
// another test does not clash at link time.
QString q(const char *text)
{
    return QString::fromUtf8(text);
}

}  // namespace

TEST(VaraZadorirUrlIdentity, NewRecordsStartEmptyAndTellTheOwnerNothing)
{
    RecordTestOwner owner;
    // Both rules are switched on so that a new record has every reason to consult its owner; the
    // message count of 0 then shows that construction does not call it.
    owner.ignoreSlash = true;
    owner.ignoreSessid = true;
    const auto r = VaraZadorirUrl::initWithOwner(&owner);
    EXPECT_EQ(owner.messages, 0);
    EXPECT_EQ(r->getOwner(), &owner);
    EXPECT_EQ(r->getStatus(), q(""));
    EXPECT_EQ(r->getLinkUrl(), q(""));
    EXPECT_EQ(r->getActualLinkUrl(), q(""));
    EXPECT_TRUE(r->getIsHTML());
    EXPECT_TRUE(r->isInternal());
    // -1 means not yet known, whereas a distance of 0 is an ordinary starting value.
    EXPECT_EQ(r->getWordCount(), -1);
    EXPECT_EQ(r->getValidatorErrors(), -1);
    EXPECT_EQ(r->getValidatorWarnings(), -1);
    EXPECT_EQ(r->getDistanceFromHome(), 0);
    EXPECT_EQ(r->getImageqty(), q(""));
    EXPECT_EQ(r->getRobots(), q(""));
    EXPECT_TRUE(r->getVisible());
    EXPECT_TRUE(r->getVisible2());

    // The base initialiser leaves every field zero, NO or none.
    const auto bare = VaraZadorirUrl::create();
    EXPECT_FALSE(bare->getIsHTML());
    EXPECT_FALSE(bare->isInternal());
    // The -1 marks come from initWithOwner, so code that tests for -1 does not recognise a record
    // from create as unmeasured.
    EXPECT_EQ(bare->getWordCount(), 0);
    EXPECT_EQ(bare->getValidatorErrors(), 0);
    EXPECT_EQ(bare->getOwner(), nullptr);
    EXPECT_EQ(bare->getActualLinkUrl(), q(""));
}

TEST(VaraZadorirUrlIdentity, SetLinkUrlNormalisesAndRegistersTheResult)
{
    // The fragment is cut at a "#" unless the address has "#!", which keeps everything after it,
    // query included. The "#" of a character reference such as &#38; is passed over and the later
    // one is used. A lone "#" stays, but "#frag" leaves empty text.
    const struct {
        const char *input;
        bool internal;
        // Takes effect for internal records only: the same /a?x=1 loses its query in one row and
        // keeps it in the external one.
        bool trimQuery;
        // Only the first session id goes, together with the "&" before it. Directly after "?" the
        // following "&" stays, so ?sid=1&b=2 becomes ?&b=2, and a query that held nothing else
        // loses its "?" too.
        bool ignoreSessid;
        bool ignoreSlash;
        const char *stored;
        // Records that a slash was cut, since the stored text alone no longer tells /dir from
        // /dir/.
        bool slashTrimmed;
    } cases[] = {
        {"http://h.com/a#top", true, false, false, false, "http://h.com/a", false},
        {"http://h.com/a?x=1#top", true, true, false, false, "http://h.com/a", false},
        {"http://h.com/a?x=1", false, true, false, false, "http://h.com/a?x=1", false},  // external keeps its query
        {"http://h.com/#!/app?x=1", true, true, false, false, "http://h.com/#!/app?x=1", false},
        {"http://h.com/a?q=&#38;x#top", true, false, false, false, "http://h.com/a?q=&#38;x", false},
        {"http://h.com/dir/", true, false, false, true, "http://h.com/dir", true},
        {"http://h.com/dir/", true, false, false, false, "http://h.com/dir/", false},
        {"http://h.com/p?sid=1&b=2", true, false, true, false, "http://h.com/p?&b=2", false},
        {"http://h.com/p?a=1&sid=2&b=3", true, false, true, false, "http://h.com/p?a=1&b=3", false},
        {"http://h.com/p?a=1&sid=2", true, false, true, false, "http://h.com/p?a=1", false},
        {"http://h.com/p?sid=1", true, false, true, false, "http://h.com/p", false},
        {"http://h.com/p?sid=1&x=2&sid=3", true, false, true, false, "http://h.com/p?&x=2&sid=3", false},
        {"http://h.com/p?sid=1&b=2", true, false, false, false, "http://h.com/p?sid=1&b=2", false},
        // A search engine's result link is unwrapped to its decoded target, cut at the next "&".
        {"https://www.google.com/url?q=http%3A%2F%2Fh.com%2Fa%3Fb%3D1&sa=U", false, false, false, false,
         "http://h.com/a?b=1", false},
        {"https://www.google.com/url?q=%zz&sa=U", false, false, false, false,
         "https://www.google.com/url?q=%zz&sa=U", false},
        {"https://www.google.com/search?q=x", false, false, false, false, "https://www.google.com/search?q=x", false},
        {"", true, true, true, true, "", false},
        {"#", true, false, false, false, "#", false},
        {"#frag", true, false, false, false, "", false},
    };
    for (const auto &c : cases) {
        // A new owner per row keeps registeredKeys down to the key of this row.
        RecordTestOwner owner;
        owner.ignoreSessid = c.ignoreSessid;
        owner.ignoreSlash = c.ignoreSlash;
        const auto r = VaraZadorirUrl::initWithOwner(&owner);
        // Has to come before setLinkUrl, which reads the flag while trimming. A new record is
        // internal, so the external rows depend on this call.
        r->setIsInternal(c.internal);
        r->setLinkUrl(q(c.input), c.trimQuery);
        EXPECT_EQ(r->getLinkUrl(), q(c.stored)) << c.input;
        // The key is the cleaned text, registered once, even when cleaning leaves nothing.
        EXPECT_EQ(owner.registeredKeys, QStringList{q(c.stored)}) << c.input;
        EXPECT_EQ(r->hasHadSlashTrimmed(), c.slashTrimmed) << c.input;
        // The effective address puts the cut slash back, so /dir is requested as /dir/;
        // getActualurl returns the stored form without it.
        EXPECT_EQ(r->getActualLinkUrl(), q(c.stored) + (c.slashTrimmed ? q("/") : q(""))) << c.input;
        EXPECT_EQ(r->getActualurl(), q(c.stored)) << c.input;
    }
}

TEST(VaraZadorirUrlIdentity, NoneChangesNothingAndNoOwnerRegistersNothing)
{
    const auto r = VaraZadorirUrl::initWithOwner(nullptr);
    // The query goes because the record is internal and trimming is asked for. The slash rule
    // would come from an owner, so here the slash stays.
    r->setLinkUrl(q("http://h.com/dir/?sid=1"), true);
    EXPECT_EQ(r->getLinkUrl(), q("http://h.com/dir/"));  // neutral answers keep session id rule and slash
    // None means "leave as it is". Empty text is different: it replaces the value.
    r->setLinkUrl(std::nullopt, true);
    r->setRedir(std::nullopt);
    EXPECT_EQ(r->getLinkUrl(), q("http://h.com/dir/"));
    EXPECT_EQ(r->getRedir(), q(""));
}

TEST(VaraZadorirUrlIdentity, EffectiveUrlFollowsTheRedirectTargetAndItsOwnSlashFlag)
{
    RecordTestOwner owner;
    owner.ignoreSlash = true;
    const auto r = VaraZadorirUrl::initWithOwner(&owner);
    r->setLinkUrl(q("http://h.com/old/"), false);
    // The stored link is /old; the slash returns through the link's own flag.
    EXPECT_EQ(r->getActualLinkUrl(), q("http://h.com/old/"));

    r->setRedir(q("http://h.com/new"));
    EXPECT_EQ(r->getRedir(), q("http://h.com/new"));
    EXPECT_EQ(r->getActualLinkUrl(), q("http://h.com/new"));  // link's flag does not apply
    EXPECT_EQ(owner.registeredKeys, QStringList{q("http://h.com/old")});  // redirects are never registered

    // The redirect has a separate flag, set here for the first time, so its slash comes back
    // without any help from the link's.
    r->setRedir(q("http://h.com/newer/"));
    EXPECT_TRUE(r->hasHadRedirSlashTrimmed());
    EXPECT_EQ(r->getRedir(), q("http://h.com/newer"));
    EXPECT_EQ(r->getActualLinkUrl(), q("http://h.com/newer/"));

    // An empty redirect makes the link effective again, and the link's flag, untouched by the
    // redirects in between, restores its slash.
    r->setRedir(q(""));
    EXPECT_EQ(r->getActualLinkUrl(), q("http://h.com/old/"));
    EXPECT_EQ(r->getActualurl(), q("http://h.com/old"));

    // Flags are never cleared by a later text without the slash.
    r->setLinkUrl(q("http://h.com/plain"), false);
    EXPECT_TRUE(r->hasHadSlashTrimmed());
    // One key from each of the two setLinkUrl calls; the three redirects added none.
    EXPECT_EQ(owner.registeredKeys.size(), 2);
}

TEST(VaraZadorirUrlIdentity, TrimHashRules)
{
    const struct {
        const char *text;
        bool internal;
        // Asks for the query to go as well, which happens only for an internal record without
        // "#!": /p?a=1#top becomes /p, but stays /p?a=1 when either the flag or internal is false.
        bool flag;
        const char *expected;
    } cases[] = {
        {"a", true, true, "a"},
        {"#", true, true, "#"},
        {"#x", true, true, ""},
        {"http://h/p?a=1#top", true, true, "http://h/p"},
        {"http://h/p?a=1#top", true, false, "http://h/p?a=1"},
        {"http://h/p?a=1#top", false, true, "http://h/p?a=1"},
        {"http://h/#!/p?a=1#x", true, true, "http://h/#!/p?a=1#x"},
        {"http://h/p?t=&#233;x#top", false, false, "http://h/p?t=&#233;x"},
        {"http://h/p&#&#", false, false, "http://h/p&#&#"},
    };
    for (const auto &c : cases) {
        const auto r = VaraZadorirUrl::initWithOwner(nullptr);
        r->setIsInternal(c.internal);
        // trimHash returns the result and is called directly here, without an owner or a stored
        // link.
        EXPECT_EQ(r->trimHash(q(c.text), c.flag), q(c.expected)) << c.text;
    }
}

TEST(VaraZadorirUrlIdentity, UrlEqualityAndRecursion)
{
    const struct {
        const char *candidate;
        // With this set, the query of the candidate does not count, so /a/b?x=1 equals a link kept
        // as /a/b.
        bool trimmed;
        bool ignoreSlash;
        bool equal;
        bool recursion;
    } cases[] = {
        {"http://h.com/a/b", false, false, true, false},
        {"http://h.com/a/b/", false, true, true, false},
        {"http://h.com/a/b/", false, false, false, false},
        {"http://h.com/a/b#x", false, false, true, false},
        {"HTTP://H.COM/A/B", false, false, true, false},  // equal ignoring case after decoding
        {"http:///h.com/a/b", false, false, true, true},
        {"http://h.com///a/b", false, false, false, false},
        {"http://h.com/a/b?x=1", true, false, true, false},
        {"http://h.com/a/b?x=1", false, false, false, false},
        {"http://h.com/r", false, false, true, false},
        {"", false, false, false, false},
    };
    for (const auto &c : cases) {
        // The recursion mark stays on the record, so a record shared between rows would carry it
        // from one row to the next.
        const auto r = VaraZadorirUrl::initWithOwner(nullptr);
        r->setLinkUrl(q("http://h.com/a/b"), false);
        // A candidate may match either the link or the redirect; the /r row passes through this
        // one.
        r->setRedir(q("http://h.com/r"));
        EXPECT_EQ(r->isEqualToUrl(q(c.candidate), c.trimmed, c.ignoreSlash), c.equal) << c.candidate;
        EXPECT_EQ(r->getRecursion(), c.recursion) << c.candidate;
    }

    // A "///" that matches only once reduced to "//" marks the record recursive.
    const auto r = VaraZadorirUrl::initWithOwner(nullptr);
    // The link itself holds "//", so the reduced candidate matches it exactly.
    r->setLinkUrl(q("http://h.com//a"), false);
    EXPECT_TRUE(r->isEqualToUrl(q("http://h.com///a"), false, false));
    EXPECT_TRUE(r->getRecursion());
    r->setStatus(q("200 no error"));
    EXPECT_EQ(r->getColour(), 2);
}

TEST(VaraZadorirUrlIdentity, CanonicalMatchesThePageItself)
{
    // No canonical counts as a match, and one trailing slash makes no difference; a different path
    // does.
    const struct {
        const char *canonical;
        bool matches;
    } cases[] = {
        {"", true},
        {"http://h.com/page", true},
        {"http://h.com/page/", true},
        {"http://h.com/other", false},
    };
    for (const auto &c : cases) {
        const auto r = VaraZadorirUrl::initWithOwner(nullptr);
        r->setLinkUrl(q("http://h.com/page"), false);
        r->setCanonical(q(c.canonical));
        EXPECT_EQ(r->canonicalMatchesUrl(), c.matches) << c.canonical;
    }
}

TEST(VaraZadorirUrlIdentity, TextInListIgnoresCaseAndOneTrailingSlash)
{
    const auto r = VaraZadorirUrl::initWithOwner(nullptr);
    // The empty entry is what makes the empty text found. One slash is taken off each side before
    // comparing, so /b/ matches /b, but /b// is left with /b/ and does not.
    const QStringList list = {q(""), q("http://h.com/A/"), q("http://h.com/b")};
    const struct {
        const char *text;
        bool found;
    } cases[] = {
        {"", true},
        {"http://h.com/a", true},
        {"HTTP://H.COM/A/", true},
        {"http://h.com/b/", true},
        {"http://h.com/b//", false},
        {"http://h.com/c", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(r->isThisString(q(c.text), list), c.found) << c.text;
}

TEST(VaraZadorirUrlIdentity, TitlesAndClimbingLinks)
{
    const auto r = VaraZadorirUrl::initWithOwner(nullptr);
    // A record from initWithOwner starts with an empty title. One from create has none, which
    // below is not equal even to empty text.
    EXPECT_TRUE(r->isEqualToTitle(q("")));
    r->setLinkPageTitle(q("Caf\u00e9"));
    EXPECT_TRUE(r->isEqualToTitle(q("Caf\u00e9")));
    // Titles are compared with letter case, unlike addresses.
    EXPECT_FALSE(r->isEqualToTitle(q("caf\u00e9")));
    EXPECT_FALSE(VaraZadorirUrl::create()->isEqualToTitle(q("")));

    // A ".." counts as too high when no directory precedes it, at the root or at the very start.
    // /a/.. only climbs back to the root.
    const struct {
        const char *link;
        bool tooHigh;
    } cases[] = {{"http://h.com/../a", true}, {"http://h.com/a/..", false}, {"../x", true}, {"http://h.com/a", false}};
    for (const auto &c : cases) {
        const auto rec = VaraZadorirUrl::initWithOwner(nullptr);
        rec->setLinkUrl(q(c.link), false);
        EXPECT_EQ(rec->directoryTooHigh(), c.tooHigh) << c.link;
    }
}

TEST(VaraZadorirUrlIdentity, MakeUrlResolvesAgainstThePageAndKeepsClimbsAboveTheRoot)
{
    // Each ".." uses up one directory of the base. From /dir/ the first of two climbs removes dir
    // and the second finds nothing left, so it stays as /../b.html, the form that directoryTooHigh
    // reports.
    const struct {
        const char *link;
        // Parts the link does not give come from the base: "//other.com/p" takes only the scheme,
        // "?q=1" keeps the path but replaces the query, and "#frag" keeps both.
        const char *base;
        const char *expected;  // nullptr: no URL
    } cases[] = {
        {"b.html", "http://h.com/dir/a.html", "http://h.com/dir/b.html"},
        {"../b.html", "http://h.com/dir/a.html", "http://h.com/b.html"},
        {"../../b.html", "http://h.com/dir/a.html", "http://h.com/../b.html"},
        {"../x", "http://h.com/", "http://h.com/../x"},
        {"./c/./d/../e", "http://h.com/a/", "http://h.com/a/c/e"},
        // Dots that make no "." or ".." segment stay; a last "." or ".." leaves the slash.
        {"..x/.y/z./.../w", "http://h.com/a/", "http://h.com/a/..x/.y/z./.../w"},
        {"c/.", "http://h.com/a/", "http://h.com/a/c/"},
        {"c/..", "http://h.com/a/", "http://h.com/a/"},
        {"/abs", "http://h.com/a/b", "http://h.com/abs"},
        {"//other.com/p", "https://h.com/a", "https://other.com/p"},
        {"?q=1", "http://h.com/a/b?x", "http://h.com/a/b?q=1"},
        {"#frag", "http://h.com/a/b?x", "http://h.com/a/b?x#frag"},
        {"x", "http://h.com", "http://h.com/x"},
        {"http://abs.com/y", "http://h.com/a", "http://abs.com/y"},
        {"a b.html", "http://h.com/dir/", "http://h.com/dir/a%20b.html"},  // encoded second attempt
        {"se\u00f1al.html", "http://h.com/dir/", "http://h.com/dir/se%C3%B1al.html"},  // a path, not a host
        {"/d\u00e9j\u00e0/x?q=\u00e9", "http://h.com/a", "http://h.com/d%C3%A9j%C3%A0/x?q=%C3%A9"},
        {"rel/p", "not a url", "rel/p"},  // the base does not parse: the link alone
    };
    for (const auto &c : cases) {
        const std::optional<StrictUrl> url = VaraZadorirUrl::makeNSURLFromString(q(c.link), q(c.base));
        if (!c.expected) {
            EXPECT_FALSE(url.has_value()) << c.link;
            continue;
        }
        // The assertion guards the dereference in the next check.
        ASSERT_TRUE(url.has_value()) << c.link;
        EXPECT_EQ(url->absoluteString(), q(c.expected)) << c.link;
    }
}

TEST(VaraZadorirUrlIdentity, StrictParsingRefusesWhatAUrlMayNotHold)
{
    const struct {
        // A "%" needs two hex digits, a second "#" or "@" is refused, brackets may stand only
        // around the host, a port is digits and a scheme starts with a letter. Spaces, control and
        // non-ASCII characters must come already escaped. Empty and relative texts parse.
        const char *text;
        bool parses;
    } cases[] = {
        {"http://h.com/a?b=c#d", true},
        {"HTTP://User:pw@H.com:8080/a%20b", true},
        {"http://[::1]:80/x", true},
        {"mailto:someone@h.com", true},
        {"relative/path", true},
        {"", true},
        {"http:///a", true},
        {"http://h.com/a b", false},
        {"http://h.com/\xc3\xa9", false},
        {"http://h.com/%zz", false},
        {"http://h.com/%4", false},
        {"http://h.com/a#b#c", false},
        {"http://h.com/a?x[]=1", false},
        {"http://h.com/a\"b", false},
        {"http://h.com/{x}", false},
        {"http://h.com:80a/", false},
        {"http://a@b@h.com/", false},
        {"1ttp://h.com/", false},
        {":nothing", false},
        {"http://h.com/\t", false},
    };
    for (const auto &c : cases) {
        const std::optional<StrictUrl> url = StrictUrl::parse(q(c.text));
        EXPECT_EQ(url.has_value(), c.parses) << c.text;
        if (url) {
            EXPECT_EQ(url->absoluteString(), q(c.text)) << c.text;  // kept exactly as written
        }
    }
    const auto url = StrictUrl::parse(q("https://u:p@Example.com:8443/a/b/?x#y"));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), q("https"));
    // The host keeps its letter case, so callers that compare hosts must fold it themselves.
    EXPECT_EQ(url->host(), q("Example.com"));
    EXPECT_EQ(url->port(), 8443);
    // The path keeps its last slash, but pathComponents below drops it and lists the root as a
    // first part of its own.
    EXPECT_EQ(url->path(), q("/a/b/"));
    EXPECT_EQ(url->query(), q("x"));
    EXPECT_EQ(url->fragment(), q("y"));
    EXPECT_EQ(url->pathComponents(), (QStringList{q("/"), q("a"), q("b")}));
}

TEST(VaraZadorirUrlIdentity, EscapingAfterTheHost)
{
    // Escaping begins after the host. Text without a scheme and host, or with a space inside the
    // host, comes back as it was, and so does an address with nothing to escape.
    EXPECT_EQ(VaraZadorirUrl::myStringByAddingPercentEscapes(q("http://h.com/a b/\xc3\xa9")),
              q("http://h.com/a%20b/%C3%A9"));
    EXPECT_EQ(VaraZadorirUrl::myStringByAddingPercentEscapes(q("http://h.com/ok")), q("http://h.com/ok"));
    EXPECT_EQ(VaraZadorirUrl::myStringByAddingPercentEscapes(q("a b")), q("a b"));
    EXPECT_EQ(VaraZadorirUrl::myStringByAddingPercentEscapes(q("http://h c")), q("http://h c"));
}

TEST(VaraZadorirUrlIdentity, HostileTextsNeverCrash)
{
    QByteArray binary;
    // 37 is odd, so its multiples run through all 256 byte values, 16 times over in 4096 bytes.
    // That includes zero bytes and sequences that are not valid UTF-8.
    for (int i = 0; i < 4096; ++i)
        binary.append(static_cast<char>(i * 37 % 256));
    const QString huge = q("http://h.com/") + QString(1024 * 1024, u'a') + q("/../#x?y");
    // The list starts with a null string, then an empty one; the same bytes follow decoded in two
    // ways, first as control and Latin-1 characters, then with replacement characters for broken
    // sequences.
    const QString texts[] = {QString(), q(""), QString::fromLatin1(binary), QString::fromUtf8(binary), huge,
                             q("%"), q("#!"), q("///"), q("http://h.com/url?q=%"), q("google./url?q=")};
    for (const QString &text : texts) {
        RecordTestOwner owner;
        // Both rules are on so that the slash and session id trimming run on these texts too.
        owner.ignoreSlash = owner.ignoreSessid = true;
        const auto r = VaraZadorirUrl::initWithOwner(&owner);
        r->setLinkUrl(text, true);
        r->setRedir(text);
        (void)r->getActualLinkUrl();
        (void)r->getDirectoryDepth();
        (void)r->getIsImage();
        (void)r->isEqualToUrl(text, true, true);
        (void)VaraZadorirUrl::makeNSURLFromString(text, text);
        (void)VaraZadorirUrl::myStringByAddingPercentEscapes(text);
        (void)r->getColour();
        (void)r->countSEOTerm(text);
        // A null QString is still a value, not none, so even the first text registers a key. The
        // redirect adds no second one.
        EXPECT_EQ(owner.registeredKeys.size(), 1);
    }
    // The first byte is zero, and control characters are refused.
    EXPECT_FALSE(StrictUrl::parse(QString::fromLatin1(binary)).has_value());
}
