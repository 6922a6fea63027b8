#include "ProjectFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "ProjectSchema.h"
#include "Records.h"
#include "RunnerError.h"
#include "pax/PaxException.h"
#include "vel/VelTable.h"

namespace zorhost {

namespace {

// The model's databases and tables, empty. Everything the platform checks is checked while
// the schema is read; its refusal here is a last guard.
VelModel buildModel(const std::vector<DatabaseDecl>& databases, const JsonSource& source) {
    VelModel model = VelModel::create();
    for (const DatabaseDecl& decl : databases) {
        VelDatabase database = model.addDatabase(decl.name);
        for (const TableDecl& table : decl.tables) {
            try {
                database.addTable(table.def);
            } catch (const PaxException& e) {
                throw RunnerError(
                    QStringLiteral("%1: %2: %3").arg(source.name(), table.place, e.message()));
            }
        }
    }
    return model;
}

// The records of every table, once every table exists (links may point forward).
void fillTables(const VelModel& model, const std::vector<DatabaseDecl>& databases,
                const JsonSource& source) {
    for (const DatabaseDecl& decl : databases) {
        const VelDatabase database = model.findDatabase(decl.name);
        for (const TableDecl& table : decl.tables) {
            VelTable target = database.findTable(table.def.name);
            if (!table.records.isEmpty()) {
                const JsonPlace at(table.place + QStringLiteral(".records"));
                try {
                    readRecords(target, table.records, source, at);
                } catch (const PaxException& e) {
                    throw RunnerError(QStringLiteral("%1: %2: %3")
                                          .arg(source.name(), at.toString(), e.message()));
                }
            }
            // The saved counter, so that an id a deleted record had is not given again.
            if (table.nextId == 0) continue;
            try {
                target.setNextId(table.nextId);
            } catch (const PaxException& e) {
                throw RunnerError(QStringLiteral("%1: %2.nextId: %3")
                                      .arg(source.name(), table.place, e.message()));
            }
        }
    }
}

[[noreturn]] void cannotWrite(const QString& fileName, int error) {
    throw RunnerError(QStringLiteral("%1: cannot write: %2")
                          .arg(fileName, QString::fromLocal8Bit(strerror(error))),
                      kExitWriteFailed);
}

// Writes all of text to an open descriptor; false with errno set when the system refuses.
bool writeAll(int fd, const QByteArray& text) {
    const char* p = text.constData();
    qint64 left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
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

}  // namespace

VelModel readProject(const QJsonValue& value, const JsonSource& source, const JsonPlace& place) {
    const std::vector<DatabaseDecl> databases = readProjectSchema(value, source, place);
    VelModel model = buildModel(databases, source);
    fillTables(model, databases, source);
    return model;
}

VelModel loadProjectFile(const QString& fileName) {
    return readProject(readJsonRoot(fileName), JsonSource(displayName(fileName)), JsonPlace());
}

void saveProjectFile(const VelModel& model, const QString& fileName) {
    saveFile(fileName, writeProject(model));
}

void saveFile(const QString& fileName, const QByteArray& text) {
    const QFileInfo target(fileName);
    // A device, a pipe or a terminal is written as it is: replacing it would replace the node.
    if (target.exists() && !target.isFile() && !target.isDir()) {
        const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_TRUNC);
        if (fd < 0) cannotWrite(fileName, errno);
        if (!writeAll(fd, text)) {
            const int error = errno;
            ::close(fd);
            cannotWrite(fileName, error);
        }
        if (::close(fd) != 0) cannotWrite(fileName, errno);
        return;
    }
    // A regular file is replaced atomically: a temporary file beside it (beside the file a link
    // points to) is renamed into place once it is complete.
    const QString path = target.isSymLink() ? target.canonicalFilePath() : fileName;
    const QFileInfo final(path);
    QByteArray temp = QFile::encodeName(final.absolutePath() + QStringLiteral("/.") +
                                        final.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) cannotWrite(fileName, errno);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat existing;
    const mode_t mode = ::stat(QFile::encodeName(path).constData(), &existing) == 0
                            ? existing.st_mode & 07777
                            : 0666 & ~mask;
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, text) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.constData());
        cannotWrite(fileName, error);
    }
    if (::close(fd) != 0 || ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        cannotWrite(fileName, error);
    }
}

}  // namespace zorhost
