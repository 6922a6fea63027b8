#include "views/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/RunnerError.h"

namespace zorhost {

namespace {

QString reason(int error) {
    return QString::fromLocal8Bit(strerror(error));
}

[[noreturn]] void cannotWrite(const QString& fileName, const QString& why) {
    throw RunnerError(QStringLiteral("%1: cannot write: %2").arg(fileName, why), kExitWriteFailed);
}

[[noreturn]] void cannotWrite(const QString& fileName, int error) {
    cannotWrite(fileName, reason(error));
}

// The temporary file being written, for the signal handlers: they may only touch what is
// async-signal-safe, so the path is kept as bytes of a fixed buffer.
char pendingPath[PATH_MAX];
volatile sig_atomic_t pendingSet = 0;
volatile sig_atomic_t writeStopped = 0;
constexpr int kSignals[] = {SIGINT, SIGTERM};
struct sigaction previousAction[2];

void onSignal(int signo) {
    const int saved = errno;
    if (pendingSet) {
        ::unlink(pendingPath);
        pendingSet = 0;
    }
    writeStopped = 1;
    // Then what the signal did before: the default ends the program by the signal (it is
    // delivered again once this handler returns), a handler of the program's own is called.
    const int i = signo == SIGINT ? 0 : 1;
    ::sigaction(signo, &previousAction[i], nullptr);
    if (previousAction[i].sa_handler == SIG_DFL)
        ::raise(signo);
    else if (!(previousAction[i].sa_flags & SA_SIGINFO) && previousAction[i].sa_handler != SIG_IGN)
        previousAction[i].sa_handler(signo);
    errno = saved;
}

// Makes the temporary file (mkstemp on the template); while the guard lives, SIGINT and SIGTERM
// remove it before anything else. The signals wait while the file is made and noted, so that
// none comes between.
class TemporaryFileGuard {
  public:
    explicit TemporaryFileGuard(QByteArray& pathTemplate) {
        sigset_t both;
        sigset_t before;
        sigemptyset(&both);
        for (const int signo : kSignals) sigaddset(&both, signo);
        ::sigprocmask(SIG_BLOCK, &both, &before);
        fd_ = ::mkstemp(pathTemplate.data());
        error_ = errno;
        if (fd_ >= 0 && pathTemplate.size() < static_cast<int>(sizeof pendingPath)) {
            memcpy(pendingPath, pathTemplate.constData(),
                   static_cast<size_t>(pathTemplate.size()) + 1);
            writeStopped = 0;
            pendingSet = 1;
            for (int i = 0; i < 2; ++i) {
                struct sigaction action {};
                action.sa_handler = onSignal;
                sigemptyset(&action.sa_mask);
                ::sigaction(kSignals[i], &action, &previousAction[i]);
                if (previousAction[i].sa_handler == SIG_IGN)  // an ignored signal stays ignored
                    ::sigaction(kSignals[i], &previousAction[i], nullptr);
            }
            installed_ = true;
        }
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
    }
    ~TemporaryFileGuard() {
        if (!installed_) return;
        for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &previousAction[i], nullptr);
        pendingSet = 0;
    }
    TemporaryFileGuard(const TemporaryFileGuard&) = delete;
    TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;
    int fd() const { return fd_; }
    int error() const { return error_; }  // errno of mkstemp when fd() < 0
    // True when a signal stopped the write (and removed the file).
    static bool stopped() { return writeStopped != 0; }

  private:
    int fd_ = -1;
    int error_ = 0;
    bool installed_ = false;
};

// Writes all of text to an open descriptor, a block at a time, so that a signal is heeded
// between blocks; false with errno set when the system refuses.
bool writeAll(int fd, const QByteArray& text) {
    constexpr qint64 kBlock = 1 << 20;
    const char* p = text.constData();
    qint64 left = text.size();
    while (left > 0) {
        if (TemporaryFileGuard::stopped()) {
            errno = EINTR;
            return false;
        }
        const ssize_t n = ::write(fd, p, static_cast<size_t>(std::min(left, kBlock)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// A device, a pipe or a terminal (also behind a link) is written as it is: replacing it would
// replace the node.
void writeThrough(const QString& fileName, int fd, const QByteArray& text) {
    if (fd < 0) cannotWrite(fileName, errno);
    if (!writeAll(fd, text)) {
        const int error = errno;
        if (fd != STDOUT_FILENO) ::close(fd);
        cannotWrite(fileName, error);
    }
    if (fd != STDOUT_FILENO && ::close(fd) != 0) cannotWrite(fileName, errno);
}

bool isSpecial(const struct stat& info) {
    return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode);
}

}  // namespace

QString writeProblem(const QString& fileName) {
    if (fileName.isEmpty()) return reason(ENOENT);
    if (fileName == QLatin1String("-")) return QString();
    const QByteArray path = QFile::encodeName(fileName);
    struct stat info {};
    if (::stat(path.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return reason(EISDIR);
        if (isSpecial(info))
            return ::access(path.constData(), W_OK) == 0 ? QString() : reason(errno);
    }
    // A regular file is replaced from its folder (a link from the link's folder).
    const QByteArray folder = QFile::encodeName(QFileInfo(fileName).absolutePath());
    if (::stat(folder.constData(), &info) != 0) return reason(errno);
    if (!S_ISDIR(info.st_mode)) return reason(ENOTDIR);
    if (::access(folder.constData(), W_OK | X_OK) != 0) return reason(errno);
    return QString();
}

void saveFile(const QString& fileName, const QByteArray& text) {
    if (fileName.isEmpty())
        cannotWrite(QStringLiteral("\"\""), QStringLiteral("a file name is empty"));
    if (fileName == QLatin1String("-"))
        return writeThrough(QStringLiteral("<stdout>"), STDOUT_FILENO, text);
    const QByteArray path = QFile::encodeName(fileName);
    struct stat own {};
    struct stat target {};
    const bool exists = ::lstat(path.constData(), &own) == 0;
    const bool link = exists && S_ISLNK(own.st_mode);
    const bool reached = exists && ::stat(path.constData(), &target) == 0;
    if (reached && isSpecial(target))
        return writeThrough(fileName, ::open(path.constData(), O_WRONLY | O_TRUNC | O_NOCTTY),
                            text);
    if (reached && S_ISDIR(target.st_mode)) cannotWrite(fileName, EISDIR);

    // Replaced atomically from a temporary file beside it: beside the link itself for a link.
    const QFileInfo final(fileName);
    QByteArray temp = QFile::encodeName(final.absolutePath() + QStringLiteral("/.") +
                                        final.fileName() + QStringLiteral(".XXXXXX"));
    const TemporaryFileGuard guard(temp);
    const int fd = guard.fd();
    if (fd < 0) {
        const int error = guard.error();
        // The folder refused the temporary file; the file itself may tell the truer reason
        // (a file of the system that nobody writes, such as /proc/version).
        if (exists && !link) {
            const int probe = ::open(path.constData(), O_WRONLY | O_NOCTTY | O_NOFOLLOW);
            if (probe < 0) cannotWrite(fileName, errno);
            ::close(probe);
        }
        cannotWrite(fileName, QStringLiteral("cannot make a temporary file in %1: %2")
                                  .arg(final.absolutePath(), reason(error)));
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A regular file keeps its mode; a new file, or one replacing a link, takes the usual one.
    const mode_t mode = exists && S_ISREG(own.st_mode) ? own.st_mode & 07777 : 0666 & ~mask;
    auto fail = [&](int error) {
        ::unlink(temp.constData());
        if (TemporaryFileGuard::stopped())
            cannotWrite(fileName, QStringLiteral("interrupted by a signal; the file is as it was"));
        cannotWrite(fileName, error);
    };
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, text) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        fail(error);
    }
    if (::close(fd) != 0 || TemporaryFileGuard::stopped() ||
        ::rename(temp.constData(), path.constData()) != 0)
        fail(errno);
}

}  // namespace zorhost
