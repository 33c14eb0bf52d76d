#pragma once

#include <QObject>
#include <QString>
#include <thread>

// Captures what the process writes to a descriptor (standard error by default): the descriptor is
// replaced by the writing end of a pipe, and a reader thread turns what arrives into text. Each piece
// of text is announced with textRead, which reaches receivers on the main thread in order.
//
// stop() (and the destructor) puts the original descriptor back and ends the reader.
class ConsoleReader : public QObject {
    Q_OBJECT

public:
    static constexpr int chunkSize = 4096;

    explicit ConsoleReader(QObject *parent = nullptr);
    ~ConsoleReader() override;

    // False when the pipe cannot be made; the descriptor is then left alone.
    bool start(int targetFd = 2);
    void stop();
    bool isRunning() const { return m_thread.joinable(); }

signals:
    void textRead(const QString &text);

private:
    void readLoop(int readFd, int wakeFd);

    std::thread m_thread;
    int m_targetFd = -1;
    int m_savedFd = -1;
    int m_wakeWriteFd = -1;
    int m_wakeReadFd = -1;  // closed by stop() after the reader has ended, never by the reader
};
