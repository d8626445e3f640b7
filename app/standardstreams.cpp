#include "standardstreams.h"

#include <QByteArray>
#include <QtGlobal>

#include <cerrno>
#include <climits>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

void OpenStandardStreams()
{
    // A closed descriptor is the next one that open() or socket() hands
    // out: the X connection would become standard error, and the first
    // warning a library writes there would reach the X server as a request,
    // which leaves the program waiting for a reply that never comes. Taken
    // in order, each closed one is the lowest free, so open() returns it.
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != -1 && opened != descriptor) {
            dup2(opened, descriptor);
            close(opened);
        }
    }
    // What a window program writes to standard error is a diagnostic: when
    // nobody reads it any more, losing it is better than dying of SIGPIPE.
    // Ignored rather than blocked, so that it holds in every thread, also for
    // the libraries that write there themselves (fontconfig does); the
    // program starts no other program that would inherit it.
    std::signal(SIGPIPE, SIG_IGN);
    // Nor may a pipe that nobody empties, or a terminal held by Ctrl+S, hold
    // the program up. O_NONBLOCK on the descriptor as it came would belong
    // to the open file that the program shares with whoever started it (a
    // terminal, the shell's pipe), and make their writes fail; the same pipe
    // or terminal opened anew is a file of the program's own. A regular file
    // never blocks; a socket cannot be opened anew, and only Qt's messages
    // are kept from blocking there (WriteToStandardError).
    struct stat stream {};
    if (fstat(STDERR_FILENO, &stream) == 0 && (S_ISFIFO(stream.st_mode) || S_ISCHR(stream.st_mode))) {
        const int own = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY);
        if (own != -1) {
            dup2(own, STDERR_FILENO);
            close(own);
        }
    }
}

void WriteToStandardError(QByteArrayView text)
{
    // Whatever standard error is: a pipe, terminal or socket that has room
    // for PIPE_BUF bytes takes that many without blocking, so the text goes
    // in such pieces, each only once poll() says there is room, and whatever
    // finds no room is dropped.
    const char *data = text.data();
    qsizetype left = text.size();
    while (left > 0) {
        pollfd ready{STDERR_FILENO, POLLOUT, 0};
        if (poll(&ready, 1, 0) != 1 || (ready.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return;
        const ssize_t written = write(STDERR_FILENO, data, static_cast<size_t>(qMin<qsizetype>(left, PIPE_BUF)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= written;
    }
}

void WriteProblem(const QString &reason)
{
    WriteToStandardError(QStringLiteral("KVR305: %1\n").arg(reason).toLocal8Bit());
}

namespace {

void WriteMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // As Qt's own handler formats it, QT_MESSAGE_PATTERN included; Qt
    // itself ends the program after a fatal message.
    const QString line = qFormatLogMessage(type, context, message);
    if (line.isNull())
        return;
    WriteToStandardError((line + QLatin1Char('\n')).toLocal8Bit());
}

} // namespace

void InstallStandardErrorHandler()
{
    qInstallMessageHandler(&WriteMessage);
}
