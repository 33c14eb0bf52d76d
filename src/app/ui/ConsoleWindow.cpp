/*
 * A read-only text view fills the window and takes log text at its end. The text goes in through a
 * separate cursor, so the view's own cursor and the user's selection are not used for it, and the
 * view scrolls along only if it already stood at the end.
 */
#include "ConsoleWindow.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextOption>
#include <QVBoxLayout>

ConsoleWindow::ConsoleWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("consoleWindow"));
    setWindowTitle(tr("Console"));
    resize(640, 400);
    m_output = new QPlainTextEdit(this);
    m_output->setObjectName(QStringLiteral("consoleOutputView"));
    m_output->setReadOnly(true);
    m_output->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Long log lines (addresses, paths) wrap at the window's edge, inside a word when they must.
    m_output->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_output->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_output);
}

QString ConsoleWindow::text() const
{
    return m_output->toPlainText();
}

void ConsoleWindow::appendText(const QString &text)
{
    if (text.isEmpty())
        return;
    QScrollBar *bar = m_output->verticalScrollBar();
    // Must be read before the insertion, which can raise the maximum: a bar at 100 of 100 follows
    // to 120, one at 60 stays there.
    const bool atEnd = bar->value() == bar->maximum();
    QTextCursor cursor(m_output->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, QTextCharFormat());
    if (atEnd)
        bar->setValue(bar->maximum());
}

void ConsoleWindow::makeKeyAndOrderFront()
{
    show();
    raise();
    activateWindow();
}
