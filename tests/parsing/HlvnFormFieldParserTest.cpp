#include "CaseName.h"
#include "HlvnFormFieldParser.h"
#include "LoopbackServer.h"
#include "ScopedDefaults.h"

#include <QFile>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using Record = HlvnFormFieldParser::InputRecord;

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(HS_FIXTURES "/parsing/forms/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// A readable form of a record list: "name=value[h]" per input, "-" for a missing part.
std::string describe(const QList<Record> &records)
{
    QStringList parts;
    for (const Record &r : records)
        parts << r.name.value_or(QStringLiteral("-")) + u'=' + r.value.value_or(QStringLiteral("-"))
                     + (r.hidden ? QStringLiteral("[h]") : QString());
    return parts.join(QStringLiteral(" | ")).toStdString();
}

std::string describe(const std::optional<QString> &action)
{
    return action ? action->toStdString() : std::string("<none>");
}

struct FormCase {
    const char *file;
    const char *action;   // nullptr: no form action
    const char *records;  // as describe() writes them
};

// gtest prints the case by its description rather than as raw bytes.
void PrintTo(const FormCase &c, std::ostream *os)
{
    *os << c.file;
}

class FormFixtures : public ::testing::TestWithParam<FormCase> {};

TEST_P(FormFixtures, ReadsActionAndInputsInPageOrder)
{
    const FormCase &c = GetParam();
    const auto parser = HlvnFormFieldParser::initWithData(fixture(c.file));
    ASSERT_TRUE(parser);
    EXPECT_EQ(describe(parser->getFormAction()), c.action ? std::string(c.action) : std::string("<none>"));
    EXPECT_EQ(describe(parser->getCollection()), std::string(c.records));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, FormFixtures,
    ::testing::Values(
        // token, user, password and submit; only the token is hidden; "&amp;" decoded, "%2F" kept
        FormCase{"login.html", "/session?next=%2Fhome&lang=en",
                 "authenticity_token=Zx9+abc/def==[h] | user=- | pass= | -=Sign in"},
        // unquoted attributes, the value last before ">": the next input does not inherit it
        FormCase{"unquoted.html", "/login", "csrf=abc123[h] | user=-"},
        // values of a button and an option do not reach the hidden input after them
        FormCase{"button_value.html", "/go", "ticket=-[h]"},
        // a form and an input inside a comment ending in "--->" are ignored
        FormCase{"comments.html", "/new-login", "nonce=42[h]"},
        // "hidden" anywhere in the tag, in any case
        FormCase{"hidden_in_name.html", "/x", "keepHIDDENfield=v[h] | plain=w"},
        // upper-case tags; the later action wins, an empty one keeps it
        FormCase{"several_forms.html", "/account/login", "q=- | token=t1[h] | other=t2[h]"},
        FormCase{"missing_action.html", nullptr, "state=s[h] | email=-"},
        // the action comes back as written, for the caller to resolve; its own "action=" does not
        // restart it
        FormCase{"relative_action.html", "../members/login.php?action=login&from=%2Fshop", "sid=a b[h]"},
        FormCase{"entities.html", "/l",
                 "pairA=a&b <c> \"d\" caf\xc3\xa9 \xe2\x82\xac[h] | raw=100%25 &unknown; &[h]"},
        // the declared charset decodes the bytes
        FormCase{"latin1.html", "/caf\xc3\xa9", "word=na\xc3\xafve[h]"},
        // an empty unquoted value at the end of a tag leaves the next tag alone
        FormCase{"empty_value_then_input.html", "/in", "tok=-[h] | user=-"}),
    [](const ::testing::TestParamInfo<FormCase> &info) { return caseName(info.param.file); });

struct MarkupCase {
    const char *what;
    QByteArray page;
    const char *action;
    const char *records;
};

// gtest prints the case by its description rather than as raw bytes.
void PrintTo(const MarkupCase &c, std::ostream *os)
{
    *os << c.what;
}

class FormMarkup : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(FormMarkup, HandlesOddAndBrokenMarkup)
{
    const MarkupCase &c = GetParam();
    const auto parser = HlvnFormFieldParser::initWithData(c.page);
    ASSERT_TRUE(parser) << c.what;
    EXPECT_EQ(describe(parser->getFormAction()), c.action ? std::string(c.action) : std::string("<none>")) << c.what;
    EXPECT_EQ(describe(parser->getCollection()), std::string(c.records)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Markup, FormMarkup,
    ::testing::Values(
        MarkupCase{"no form", "<html><body><p>nothing</p></body></html>", nullptr, ""},
        MarkupCase{"input tag never closed", "<form action=\"/a\"><input type=hidden name=\"tok", "/a", ""},
        MarkupCase{"action never closed", "<form action=\"/a", nullptr, ""},
        // the form tag ends at "<", and an action still open is dropped with it
        MarkupCase{"action cut by a tag", "<form action=\"/a\n<input name=u>\n<form action=\"/b\">", "/b", "u=-"},
        MarkupCase{"whitespace after <", "< form\taction='/t'><input name=n>", "/t", "n=-"},
        MarkupCase{"form without attributes", "<form><input name=n value=v>", nullptr, "n=v"},
        // an unquoted value ends only at a space or ">", and the value word inside it still counts
        MarkupCase{"tab after unquoted value", "<input name=a\tvalue=b>", nullptr, "a\tvalue=b=b"},
        MarkupCase{"two < before input", "<<input name=n>", nullptr, ""},
        MarkupCase{"self-closing", "<input type=\"hidden\" name=\"k\" value=\"v\"/><input name=\"j\"/>", nullptr,
                   "k=v[h] | j=-"}),
    [](const ::testing::TestParamInfo<MarkupCase> &info) { return caseName(info.param.what); });

TEST(HlvnFormFieldParser, EmptyDataGivesNoParser)
{
    EXPECT_FALSE(HlvnFormFieldParser::initWithData(QByteArray()));
}

TEST(HlvnFormFieldParser, NulBytesStayInsideTheirValues)
{
    static const char page[] = "<input name=\"a\0b\" value=\"\0\"><input name=c>";
    const auto parser = HlvnFormFieldParser::initWithData(QByteArray(page, sizeof(page) - 1));
    ASSERT_TRUE(parser);
    ASSERT_EQ(parser->getCollection().size(), 2);
    EXPECT_EQ(parser->getCollection().at(0).name, QStringView(u"a\u0000b", 3).toString());
    EXPECT_EQ(parser->getCollection().at(0).value, QString(QChar(0)));
    EXPECT_EQ(parser->getCollection().at(1).name, QStringLiteral("c"));
}

TEST(HlvnFormFieldParser, LongValuesKeepTheirFirst998Bytes)
{
    const QByteArray longValue(1200, 'v');
    const QByteArray longAction = "/" + QByteArray(5000, 'a');
    const auto parser = HlvnFormFieldParser::initWithData("<form action=\"" + longAction + "\"><input type=hidden name=\"t\" value=\""
                                                          + longValue + "\"><input name=\"next\">");
    ASSERT_TRUE(parser);
    ASSERT_EQ(parser->getCollection().size(), 2);
    EXPECT_EQ(parser->getCollection().at(0).value, QString(998, u'v'));
    EXPECT_EQ(parser->getFormAction(), QString::fromLatin1(longAction.left(998)));
    EXPECT_EQ(parser->getCollection().at(1).name, QStringLiteral("next"));
}

TEST(HlvnFormFieldParser, SurvivesHostileBytes)
{
    // Random bytes salted with the keywords the scanner looks for, and one huge unterminated value.
    static const char *pieces[] = {"<input ", "<form ", "action=", "name=", "value=", "hidden", "\"", "'", ">",
                                   "<", "<!--", "-->", "&amp;", "&#x", "\xff\xfe", "\0", " "};
    QRandomGenerator random(20240611);
    for (int round = 0; round < 50; ++round) {
        QByteArray page;
        while (page.size() < 4000) {
            if (random.bounded(3) == 0)
                page += pieces[random.bounded(int(std::size(pieces)))];
            else
                page += char(random.bounded(256));
        }
        EXPECT_TRUE(HlvnFormFieldParser::initWithData(page));
    }
    const auto huge = HlvnFormFieldParser::initWithData("<form action=\"/x\"><input name=\"n\" value=\"" + QByteArray(3 << 20, 'z'));
    ASSERT_TRUE(huge);
    EXPECT_TRUE(huge->getCollection().isEmpty());
}

// ---------------------------------------------------------------------------------------------------
// Fetching the login page

class FormFetch : public ::testing::Test {
protected:
    LoopbackServer server;
};

TEST_F(FormFetch, SendsAndStoresCookiesAndFollowsRedirects)
{
    ASSERT_TRUE(server.isListening());
    ScopedDefaults defaults{{"userAgentString", QStringLiteral("test agent/1.0")}};
    server.route(QStringLiteral("/start"), LoopbackResponse::redirect(302, "/login"));
    server.route(QStringLiteral("/login"), LoopbackResponse::html(fixture("login.html")).header("Set-Cookie", "session=s1; Path=/"));

    QNetworkCookieJar jar;
    jar.insertCookie([&] {
        QNetworkCookie c("visit", "v0");
        c.setDomain(QStringLiteral("127.0.0.1"));
        c.setPath(QStringLiteral("/"));
        return c;
    }());
    const auto parser = HlvnFormFieldParser::initWithUrl(server.url(QStringLiteral("/start")).toString(), &jar);
    ASSERT_TRUE(parser);
    EXPECT_EQ(parser->getFormAction(), QStringLiteral("/session?next=%2Fhome&lang=en"));
    EXPECT_EQ(parser->getCollection().size(), 4);

    const QList<LoopbackRequest> login = server.requestsFor(QStringLiteral("/login"));
    ASSERT_EQ(login.size(), 1);
    EXPECT_TRUE(login.first().header("Cookie").contains("visit=v0"));
    EXPECT_EQ(login.first().header("User-Agent"), QByteArray("test agent/1.0"));
    bool stored = false;
    for (const QNetworkCookie &c : jar.cookiesForUrl(server.url(QStringLiteral("/"))))
        stored = stored || (c.name() == "session" && c.value() == "s1");
    EXPECT_TRUE(stored);
}

TEST_F(FormFetch, RefusesPagesThatCannotBeUsed)
{
    ASSERT_TRUE(server.isListening());
    LoopbackResponse noType;
    noType.body = "<form action=\"/a\"><input name=n></form>";
    server.route(QStringLiteral("/notype"), noType);
    server.route(QStringLiteral("/plain"), LoopbackResponse::text("<form action=\"/a\">", "text/plain"));
    server.route(QStringLiteral("/empty"), LoopbackResponse::html(QByteArray()));
    server.route(QStringLiteral("/missing"), LoopbackResponse::html("<form action=\"/gone\"></form>", 404));

    struct Case {
        QString url;
        bool parses;
        bool requested;
    };
    const Case cases[] = {
        {server.url(QStringLiteral("/notype")).toString(), false, true},
        {server.url(QStringLiteral("/plain")).toString(), false, true},
        {server.url(QStringLiteral("/empty")).toString(), false, true},
        // an error page is still a page
        {server.url(QStringLiteral("/missing")).toString(), true, true},
        // refused by its extension, before any request
        {server.url(QStringLiteral("/files/Login.PDF")).toString(), false, false},
        {QStringLiteral("ftp://127.0.0.1/login"), false, false},
        {QStringLiteral("http://[not a host/"), false, false},
    };
    for (const Case &c : cases) {
        server.clearLog();
        const auto parser = HlvnFormFieldParser::initWithUrl(c.url);
        EXPECT_EQ(bool(parser), c.parses) << c.url.toStdString();
        EXPECT_EQ(!server.requests().isEmpty(), c.requested) << c.url.toStdString();
    }
}

}  // namespace
