#include "CaseName.h"
#include "FakeSendmail.h"
#include "SystemMail.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char *name;
    QString typed;
    std::optional<QString> accepted;
};

class AddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressTest, OnlyOnePlainAddressPasses)
{
    const AddressCase &c = GetParam();
    const Result<QString> checked = SystemMail::checkedAddress(c.typed);
    ASSERT_EQ(checked.ok(), c.accepted.has_value()) << c.typed.toStdString();
    if (c.accepted) {
        EXPECT_EQ(*checked, *c.accepted);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressTest,
    ::testing::Values(AddressCase{"plain", QStringLiteral("ops@example.test"), QStringLiteral("ops@example.test")},
                      AddressCase{"trailing line feed and spaces", QStringLiteral("  ops@example.test \n"),
                                  QStringLiteral("ops@example.test")},
                      AddressCase{"header after a line break", QStringLiteral("ops@example.test\nBcc: x@evil.test"),
                                  std::nullopt},
                      AddressCase{"carriage return inside", QStringLiteral("ops@exa\rmple.test"), std::nullopt},
                      AddressCase{"option", QStringLiteral("-oQ/tmp/x@example.test"), std::nullopt},
                      AddressCase{"two by comma", QStringLiteral("a@example.test,b@example.test"), std::nullopt},
                      AddressCase{"two by semicolon", QStringLiteral("a@example.test;b@example.test"), std::nullopt},
                      AddressCase{"two by space", QStringLiteral("a@example.test b@example.test"), std::nullopt},
                      AddressCase{"named address", QStringLiteral("Ops <ops@example.test>"), std::nullopt},
                      AddressCase{"no at", QStringLiteral("example.test"), std::nullopt},
                      AddressCase{"two ats", QStringLiteral("a@b@example.test"), std::nullopt},
                      AddressCase{"empty", QStringLiteral(" \n"), std::nullopt}),
    ByCaseName());

// Decodes a folded header of RFC 2047 "B" words back to its text.
QString decodeWords(const QByteArray &header)
{
    QByteArray bytes;
    for (QByteArray word : header.split('\n')) {
        word = word.trimmed();
        EXPECT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.toStdString();
        EXPECT_LE(word.size(), 75);
        bytes += QByteArray::fromBase64(word.mid(10, word.size() - 12));
    }
    return QString::fromUtf8(bytes);
}

TEST(SystemMailSubject, LineBreaksAndControlsGoNonAsciiIsEncoded)
{
    EXPECT_EQ(SystemMail::encodedSubject(QStringLiteral("Done\r\nBcc: x@evil.test\t\x01!")),
              QByteArray("DoneBcc: x@evil.test!"));
    const QString accented = QStringLiteral("Fertig: Übersicht für http://127.0.0.1/ ✓ 😀");
    EXPECT_EQ(decodeWords(SystemMail::encodedSubject(accented)), accented);
    // Long enough to need several words, with a line break that must not survive.
    const QString longText = QStringLiteral("é").repeated(40) + QStringLiteral("\n") + QStringLiteral("x").repeated(300);
    EXPECT_EQ(decodeWords(SystemMail::encodedSubject(longText)), QString(longText).remove(u'\n'));
}

TEST(SystemMailSend, MessageGoesOnStandardInputWithFixedHeaders)
{
    FakeSendmail sendmail;
    const SystemMail mail;
    const Result<void> sent = mail.send(QStringLiteral(" ops@example.test\n"),
                                        QStringLiteral("Scan of http://127.0.0.1/\r\nBcc: x@evil.test"),
                                        QStringLiteral("line one\r\n.\r\nTo: y@evil.test\nlast"));
    ASSERT_TRUE(sent) << sent.error().toStdString();
    EXPECT_EQ(sendmail.arguments(), (QStringList{QStringLiteral("-oi"), QStringLiteral("--"),
                                                 QStringLiteral("ops@example.test")}));
    EXPECT_EQ(sendmail.headerLines(),
              (QList<QByteArray>{"To: ops@example.test", "Subject: Scan of http://127.0.0.1/Bcc: x@evil.test",
                                 "MIME-Version: 1.0", "Content-Type: text/plain; charset=UTF-8",
                                 "Content-Transfer-Encoding: 8bit"}));
    EXPECT_EQ(sendmail.body(), QByteArray("line one\n.\nTo: y@evil.test\nlast\n"));
}

TEST(SystemMailSend, FailuresAreNeverSuccess)
{
    QTemporaryDir empty;
    FakeSendmail failing(1, false);
    const struct {
        const char *name;
        SystemMail mail;
        bool runs;
    } cases[] = {
        {"missing on the given paths", SystemMail(QStringLiteral("sendmail"), QStringList{empty.path()}), false},
        {"missing path", SystemMail(empty.filePath(QStringLiteral("sendmail"))), false},
        {"exit code 1", SystemMail(failing.program()), true},
    };
    for (const auto &c : cases) {
        const Result<void> sent = c.mail.send(QStringLiteral("ops@example.test"), QStringLiteral("s"), QStringLiteral("b"));
        EXPECT_FALSE(sent) << c.name;
        EXPECT_FALSE(sent.error().isEmpty()) << c.name;
    }
    EXPECT_TRUE(failing.ran());
    EXPECT_FALSE(SystemMail(failing.program()).send(QStringLiteral("a@b.test\nCc: c@d.test"), QString(), QString()));
}

} // namespace
