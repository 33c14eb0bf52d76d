/*
 * Collects styled runs in order and joins their texts, without separators, into plain text.
 */
#include "KXStyledText.h"

void KXStyledText::append(const QString &text, const QTextCharFormat &format)
{
    m_runs.append({text, format});
}

QString KXStyledText::toPlainText() const
{
    QString out;
    for (const Run &r : m_runs)
        out += r.text;
    return out;
}
