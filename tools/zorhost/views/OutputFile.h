// Writing the runner's output files: projects (--out, .save), scripts (.script) and pictures.
//
// "-" is standard output. A regular file, or one that does not exist yet, is replaced
// atomically: a temporary file made beside it (an exclusive create under a random name) is
// renamed into place once it is complete, so that a failed or interrupted write leaves the file
// as it was. A link is never followed by hand into another folder: a link to a regular file (or
// to nothing) is itself replaced by the new file, in the link's own folder, and the file it
// pointed to is left alone; a link to a device or a pipe is written through by the system,
// whose checks on links apply (/dev/stdout). A device, a pipe or a terminal is written
// directly. SIGINT and SIGTERM during a write remove the temporary file first, then do what
// they would have done.
#pragma once

#include <QByteArray>
#include <QString>

namespace zorhost {

// Writes text to the file as above. Throws RunnerError with exit code 3 and the system's
// reason ("FILE: cannot write: Permission denied"; an interrupted write says so).
void saveFile(const QString& fileName, const QByteArray& text);

// Why a file cannot be written there, in the system's words ("No such file or directory",
// "Is a directory", "Permission denied"), or "" when it can be, as far as can be told before
// writing. "-" can always be written.
QString writeProblem(const QString& fileName);

}  // namespace zorhost
