#include "ConsoleReader.h"

#include "Utf8ChunkDecoder.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

ConsoleReader::ConsoleReader(QObject *parent) : QObject(parent) {}

ConsoleReader::~ConsoleReader()
{
    stop();
}

bool ConsoleReader::start(int targetFd)
{
    if (isRunning())
        return true;
    int data[2];
    int wake[2];
    if (::pipe2(data, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(wake, O_CLOEXEC) != 0) {
        ::close(data[0]);
        ::close(data[1]);
        return false;
    }
    if (targetFd == STDERR_FILENO)
        std::fflush(stderr);
    m_savedFd = ::fcntl(targetFd, F_DUPFD_CLOEXEC, 0);
    if (m_savedFd < 0 || ::dup2(data[1], targetFd) < 0) {
        closeFd(m_savedFd);
        for (int fd : {data[0], data[1], wake[0], wake[1]})
            ::close(fd);
        return false;
    }
    ::close(data[1]);
    m_targetFd = targetFd;
    m_wakeWriteFd = wake[1];
    m_wakeReadFd = wake[0];
    m_thread = std::thread([this, readFd = data[0], wakeFd = wake[0]] { readLoop(readFd, wakeFd); });
    return true;
}

void ConsoleReader::stop()
{
    if (!isRunning())
        return;
    if (m_targetFd == STDERR_FILENO)
        std::fflush(stderr);
    // Putting the original descriptor back closes the pipe's last writing end we hold; a child
    // process may still hold one, so the reader is also woken through its own pipe.
    ::dup2(m_savedFd, m_targetFd);
    closeFd(m_savedFd);
    const char wake = 'x';
    while (::write(m_wakeWriteFd, &wake, 1) < 0 && errno == EINTR) {
    }
    m_thread.join();
    closeFd(m_wakeWriteFd);
    closeFd(m_wakeReadFd);
    m_targetFd = -1;
}

void ConsoleReader::readLoop(int readFd, int wakeFd)
{
    Utf8ChunkDecoder decoder;
    char buffer[chunkSize];
    bool stopping = false;
    for (;;) {
        pollfd fds[2] = {{readFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        // Once asked to stop, what is already in the pipe is still read, without waiting for more.
        const int ready = ::poll(fds, stopping ? 1 : 2, stopping ? 0 : -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (!stopping && (fds[1].revents & (POLLIN | POLLHUP)))
            stopping = true;
        if (ready == 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (stopping && ready == 0)
                break;
            continue;
        }
        ssize_t n;
        do {
            n = ::read(readFd, buffer, sizeof buffer);
        } while (n < 0 && errno == EINTR);
        if (n <= 0)
            break;
        const QString text = decoder.decode(QByteArray(buffer, static_cast<qsizetype>(n)));
        if (!text.isEmpty())
            emit textRead(text);
    }
    const QString rest = decoder.flush();
    if (!rest.isEmpty())
        emit textRead(rest);
    // The wake pipe stays open until stop() has written to it: the reader may end first (at the end of
    // the data), and writing into a pipe without a reader would raise SIGPIPE.
    ::close(readFd);
}
