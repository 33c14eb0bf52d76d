#pragma once

#include <QByteArray>
#include <QString>

// Turns a byte stream that arrives in chunks into text. A chunk may end inside a multi-byte UTF-8
// sequence: those bytes are held back and decoded with the next chunk, so no character is lost or
// split in two. Bytes that are not UTF-8 become replacement characters and never stop the stream.
class Utf8ChunkDecoder {
public:
    QString decode(const QByteArray &chunk);
    // The end of the stream: whatever is held back, decoded as it is.
    QString flush();
    qsizetype pendingBytes() const { return m_pending.size(); }

private:
    // Where the trailing incomplete sequence of the bytes begins; their size when there is none.
    static qsizetype completePrefixLength(const QByteArray &bytes);

    QByteArray m_pending;
};
