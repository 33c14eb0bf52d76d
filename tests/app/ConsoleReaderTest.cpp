#include "ConsoleReader.h"
#include "Utf8ChunkDecoder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Text with characters of every UTF-8 length: 1 (a), 2 (é), 3 (€), 4 (😀).
const QByteArray kMixed = QStringLiteral("a é € 😀 z\n").toUtf8();

QString decodeInTwo(const QByteArray &bytes, qsizetype cut)
{
    Utf8ChunkDecoder decoder;
    QString text = decoder.decode(bytes.left(cut));
    text += decoder.decode(bytes.mid(cut));
    return text + decoder.flush();
}

} // namespace

TEST(Utf8ChunkDecoderTest, EveryCutOfAChunkGivesTheSameText)
{
    const QString expected = QString::fromUtf8(kMixed);
    for (qsizetype cut = 0; cut <= kMixed.size(); ++cut)
        EXPECT_EQ(decodeInTwo(kMixed, cut), expected) << "cut at byte " << cut;
}

TEST(Utf8ChunkDecoderTest, HoldsBackOnlyAnUnfinishedSequence)
{
    struct Case {
        const char *name;
        QByteArray chunk;
        QString text;
        qsizetype held;
    };
    const QByteArray euro = QStringLiteral("€").toUtf8();  // E2 82 AC
    const QByteArray smile = QStringLiteral("😀").toUtf8(); // F0 9F 98 80
    const Case cases[] = {
        {"plain ASCII", "abc", QStringLiteral("abc"), 0},
        {"two of three bytes", "x" + euro.left(2), QStringLiteral("x"), 2},
        {"lead byte only", "x" + smile.left(1), QStringLiteral("x"), 1},
        {"three of four bytes", smile.left(3), QString(), 3},
        {"complete four bytes", smile, QStringLiteral("😀"), 0},
        // A byte UTF-8 never uses is not waited for: it becomes a replacement character at once.
        {"invalid byte at the end", QByteArray("ok\xff"), QStringLiteral("ok") + QChar(0xFFFD), 0},
        {"stray continuation bytes", QByteArray("ok\x80\x80"), QStringLiteral("ok") + QChar(0xFFFD) + QChar(0xFFFD), 0},
    };
    for (const Case &c : cases) {
        Utf8ChunkDecoder decoder;
        EXPECT_EQ(decoder.decode(c.chunk), c.text) << c.name;
        EXPECT_EQ(decoder.pendingBytes(), c.held) << c.name;
    }
}

TEST(Utf8ChunkDecoderTest, FlushGivesWhatWasHeldBack)
{
    Utf8ChunkDecoder decoder;
    EXPECT_EQ(decoder.decode(QByteArray("end") + QStringLiteral("€").toUtf8().left(2)), QStringLiteral("end"));
    // The unfinished character is not dropped silently: it shows as replacement characters.
    const QString rest = decoder.flush();
    ASSERT_FALSE(rest.isEmpty());
    EXPECT_EQ(rest, QString(rest.size(), QChar(0xFFFD)));
    EXPECT_EQ(decoder.pendingBytes(), 0);
}

class ConsoleReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_target.open());
        m_fd = m_target.handle();
        QObject::connect(&m_reader, &ConsoleReader::textRead, &m_context, [this](const QString &t) { m_text += t; });
    }

    void writeAll(const QByteArray &bytes)
    {
        ASSERT_EQ(::write(m_fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    }

    // Waits (on the event loop, where the text is delivered) until the text has the expected length.
    void waitForText(qsizetype length)
    {
        QDeadlineTimer deadline(5000);
        while (m_text.size() < length && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    QTemporaryFile m_target;
    int m_fd = -1;
    ConsoleReader m_reader;
    QObject m_context;
    QString m_text;
};

TEST_F(ConsoleReaderTest, WritesSplitInsideACharacterArriveWhole)
{
    ASSERT_TRUE(m_reader.start(m_fd));
    const QByteArray euro = QStringLiteral("€").toUtf8();
    // Each write ends inside a character; the reader may see them as separate chunks.
    writeAll("price: " + euro.left(1));
    QCoreApplication::processEvents();
    writeAll(euro.mid(1) + " and " + QStringLiteral("😀").toUtf8().left(2));
    writeAll(QStringLiteral("😀").toUtf8().mid(2) + "\n");
    const QString expected = QStringLiteral("price: € and 😀\n");
    waitForText(expected.size());
    EXPECT_EQ(m_text, expected);
}

TEST_F(ConsoleReaderTest, TextLongerThanOneChunkKeepsEveryCharacter)
{
    ASSERT_TRUE(m_reader.start(m_fd));
    // 3-byte characters after one ASCII byte: the 4096-byte reads end inside characters.
    const QString expected = QStringLiteral("x") + QString(5000, QChar(0x20AC));
    writeAll(expected.toUtf8());
    waitForText(expected.size());
    EXPECT_EQ(m_text, expected);
}

TEST_F(ConsoleReaderTest, StopPutsTheDescriptorBack)
{
    ASSERT_TRUE(m_reader.start(m_fd));
    writeAll("captured\n");
    waitForText(9);
    m_reader.stop();
    EXPECT_FALSE(m_reader.isRunning());
    writeAll("after\n");
    QCoreApplication::processEvents();
    EXPECT_EQ(m_text, QStringLiteral("captured\n"));
    m_target.seek(0);
    EXPECT_EQ(m_target.readAll(), QByteArray("after\n"));
}
