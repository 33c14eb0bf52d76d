#include "Utf8ChunkDecoder.h"

namespace {

// Length of the sequence a lead byte announces; 0 for a continuation byte or a byte UTF-8 never uses.
int sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

qsizetype Utf8ChunkDecoder::completePrefixLength(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    // A sequence is at most four bytes: only the last three can belong to an unfinished one.
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes.at(size - back));
        if (isContinuation(byte))
            continue;
        const int needed = sequenceLength(byte);
        // An unfinished sequence waits for its remaining bytes; anything else decodes now.
        return (needed > back) ? size - back : size;
    }
    return size;
}

QString Utf8ChunkDecoder::decode(const QByteArray &chunk)
{
    m_pending.append(chunk);
    const qsizetype complete = completePrefixLength(m_pending);
    const QString text = QString::fromUtf8(m_pending.constData(), complete);
    m_pending.remove(0, complete);
    return text;
}

QString Utf8ChunkDecoder::flush()
{
    const QString text = QString::fromUtf8(m_pending);
    m_pending.clear();
    return text;
}
