#pragma once

#include <QList>
#include <QString>
#include <QTextCharFormat>

// Styled text without widgets: runs of text, each with its character format (font and foreground
// colour). A run whose format is empty carries no attributes and shows in the view's defaults.
// A plain value; any thread.
class KXStyledText {
public:
    struct Run {
        QString text;
        QTextCharFormat format;
    };

    void append(const QString &text, const QTextCharFormat &format = QTextCharFormat());
    const QList<Run> &runs() const { return m_runs; }
    QString toPlainText() const;

private:
    QList<Run> m_runs;
};
