#pragma once

#include "KXParser.h"
#include "ScopedDefaults.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

namespace toolstest {

inline QByteArray fixture(const QString &name)
{
    QFile f(QStringLiteral(HS_FIXTURES "/tools/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline QString fixturePath(const QString &name)
{
    return QStringLiteral(HS_FIXTURES "/tools/") + name;
}

// A parser over bytes as the robot view's data constructor makes it (UTF-8 unless told otherwise).
inline std::unique_ptr<KXParser> parserFor(const QByteArray &page, bool withSEO = false, bool checkNofollow = false,
                                           HsStringEncoding encoding = HsEncoding::UTF8)
{
    return KXParser::initWithData(page, QString(), withSEO, false, true, checkNofollow, encoding);
}

// The scanner's state opened up: bytes loaded with nothing else scanned, the cursor at the start.
class ScannerProbe : public KXParser {
public:
    explicit ScannerProbe(const QByteArray &bytes, qint32 endHead = 0)
    {
        setPageBytes(bytes);
        m_endHead = endHead;
        m_useEncoding = HsEncoding::UTF8;
    }
    // Stands on the first byte, as a caller does before a recogniser.
    void start() { getNextByte(); }
    void readAll()
    {
        while (getNextByte()) {
        }
    }
    char current() const { return char(m_aBuffer); }
    bool insideQuotes() const { return m_insideQuotes; }
    bool insideSingleQuotes() const { return m_insideSingleQuotes; }
    bool scriptOrComment() const { return m_isScriptOrComment; }
    void setScriptOrComment(bool on) { m_isScriptOrComment = on; }
};

}  // namespace toolstest
