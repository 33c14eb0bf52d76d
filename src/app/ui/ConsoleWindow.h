#pragma once

#include <QWidget>

class QPlainTextEdit;

// The window that shows the program's own log: the text read from standard error is added at its end.
class ConsoleWindow : public QWidget {
    Q_OBJECT

public:
    explicit ConsoleWindow(QWidget *parent = nullptr);

    QPlainTextEdit *consoleOutputView() const { return m_output; }
    QString text() const;

public slots:
    // Adds the text, without formatting, at the end of what is shown.
    void appendText(const QString &text);
    void makeKeyAndOrderFront();

private:
    QPlainTextEdit *m_output;
};
