/*
 * Pins down how a link's status text turns into a colour number and a set of yes/no answers. Each
 * table row gets a fresh record, so nothing carries over from one status to the next. The first
 * test passes no owner and looks at the status alone. The second adds a redirect target or a
 * blacklist flag, which counts only when an owner asks for such links to be flagged. The last
 * covers the validator colour and the texts built from HTTP codes.
 */
#include "HttpStatusText.h"
#include "RecordTestOwner.h"
#include "VaraZadorirUrl.h"

#include <gtest/gtest.h>

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

}  // namespace

TEST(VaraZadorirUrlStatus, FixedTextsClassifyAsTheTableSays)
{
    // The last field is compared with shouldBeMemberOfBadCollection, which answers true for "200
    // no error" and false for "404 not found". True therefore goes with statuses that stay out of
    // the bad links.
    const struct {
        const char *status;
        int colour;
        bool good;
        bool exempt;
        bool errorPage;
        bool outOfBad;
    } cases[] = {
        {"", 0, false, false, false, true},
        {"Not checked", 0, true, true, false, true},
        {"Disallowed by robots.txt", 0, true, true, false, true},
        {"missing link url", 4, false, true, false, false},
        {"MCMS zref", 4, false, true, false, false},
        {"file is directory", 0, true, false, false, true},
        {"file doesnt exist", 4, false, false, false, false},
        {"recurring redirect", 4, false, false, false, false},
        {"redirection to nowhere", 4, false, false, false, false},
        {"requires authentication", 4, false, false, false, false},
        {"badly formed url", 4, false, false, false, false},
        {"The request timed out.", 4, false, false, false, false},
        {"404 'soft 404' < 200 no error", 3, false, false, true, false},
        {"200 user marked fixed", 0, true, false, false, true},
        // HTTP codes by first digit, and failure descriptions.
        {"100 continue", 0, true, false, false, true},
        {"200 no error", 0, true, false, false, true},
        {"301 moved permanently", 2, true, false, true, false},
        {"404 not found", 3, false, false, true, false},
        {"503 service unavailable", 4, false, false, true, false},
        {"600 odd", 0, true, false, true, false},
        {"999 odd", 4, false, false, true, false},
        {"-1009 The Internet connection appears to be offline.", 4, false, false, false, false},
        {"0 zero", 4, false, false, false, false},
        {"not checked", 4, false, false, false, false},  // compared whole, letter case included
    };
    for (const auto &c : cases) {
        const auto r = VaraZadorirUrl::initWithOwner(nullptr);
        r->setStatus(q(c.status));
        EXPECT_EQ(r->getColour(), c.colour) << c.status;
        EXPECT_EQ(r->isGoodLink(), c.good) << c.status;
        EXPECT_EQ(r->isExempt(), c.exempt) << c.status;
        EXPECT_EQ(r->isErrorPage(), c.errorPage) << c.status;
        EXPECT_EQ(r->shouldBeMemberOfBadCollection(), c.outOfBad) << c.status;
        // Dubious means exactly colour 2, so the table needs no field for it; here only the 301
        // row qualifies.
        EXPECT_EQ(r->shouldBeMemberOfDubiusCollection(), c.colour == 2) << c.status;
        EXPECT_EQ(r->getSEOColour(), 0);
    }
}

TEST(VaraZadorirUrlStatus, RedirectTargetAndBlacklistRaiseTheClass)
{
    // Blacklisting does not take the higher of two colours. A 503 is 4 by itself and becomes 2
    // here, while a 404 keeps 3 and an empty status keeps 0.
    const struct {
        const char *status;
        bool redirected;
        bool blacklisted;
        bool ownerFlags;
        int colour;
    } cases[] = {
        {"200 no error", true, false, false, 2},
        {"100 continue", true, false, false, 2},
        {"700 odd", true, false, false, 2},
        {"200 no error", false, true, true, 2},
        {"Not checked", false, true, true, 2},
        {"503 service unavailable", false, true, true, 2},
        {"404 not found", false, true, true, 3},
        {"", false, true, true, 0},
        {"200 no error", false, true, false, 0},  // owner does not flag blacklisted links
    };
    for (const auto &c : cases) {
        // Declared before the record that receives its address, so it is destroyed after it.
        RecordTestOwner owner;
        owner.flagBlacklisted = c.ownerFlags;
        const auto r = VaraZadorirUrl::initWithOwner(&owner);
        r->setStatus(q(c.status));
        r->setIsBlacklisted(c.blacklisted);
        if (c.redirected)
            r->setRedir(q("http://h.com/elsewhere"));
        EXPECT_EQ(r->getColour(), c.colour) << c.status;
    }
    // Without an owner blacklisting changes nothing; the bad-collection answer ignores both.
    const auto r = VaraZadorirUrl::initWithOwner(nullptr);
    r->setStatus(q("200 no error"));
    r->setIsBlacklisted(true);
    EXPECT_EQ(r->getColour(), 0);
    // With a redirect target a 200 would be colour 2, yet the collection answer stays true because
    // it follows the status.
    r->setRedir(q("http://h.com/x"));
    EXPECT_TRUE(r->shouldBeMemberOfBadCollection());
}

TEST(VaraZadorirUrlStatus, ValidatorColourAndStatusTexts)
{
    const auto r = VaraZadorirUrl::initWithOwner(nullptr);
    EXPECT_EQ(r->getValidatorColour(), 0);
    // The match is case-sensitive: "invalid" leaves the colour at 0 and only "Invalid" gives 2.
    r->setValidatorStatus(q("invalid"));
    EXPECT_EQ(r->getValidatorColour(), 0);
    r->setValidatorStatus(q("Invalid"));
    EXPECT_EQ(r->getValidatorColour(), 2);

    r->setStatus(q("404 not found"));
    // Setting no value keeps the earlier status instead of clearing it.
    r->setStatus(std::nullopt);
    EXPECT_EQ(r->getStatus(), q("404 not found"));

    EXPECT_EQ(HttpStatusText::statusText(200), q("200 no error"));
    EXPECT_EQ(HttpStatusText::statusText(404), q("404 not found"));
    // 599 and 299 get a general wording for their hundred, where 200 and 404 have texts of their
    // own.
    EXPECT_EQ(HttpStatusText::statusText(599), q("599 server error"));
    EXPECT_EQ(HttpStatusText::statusText(299), q("299 success"));
}
