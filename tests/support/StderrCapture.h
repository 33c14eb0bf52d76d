/*
 * Points descriptor 2 at a temporary file, so writes that bypass stdio are caught too, and puts
 * the saved descriptor back at the first text() call or on destruction.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

// Collects what is written to standard error while it is alive (log lines).
class StderrCapture {
public:
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    QString text()
    {
        restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        // Marks the redirect as undone, so a second call, such as the destructor's after text(),
        // changes nothing.
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};
