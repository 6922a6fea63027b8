// The load figures of the runner's project files, each load in a process of its own so that
// its peak memory is its own:
//
//   zor_project_load make RECORDS DIR   writes DIR/lean.json (ProjectText.h) and
//                                       DIR/written.json (that project as the runner writes it)
//   zor_project_load load FILE [document]
//       loads FILE as the runner does (or through a document of the whole text) and prints
//       {"seconds": S, "peakMiB": P, "modelMiB": M}: the load's time, the process's peak
//       resident memory above what it held before, and what the model holds once the load is
//       done (the text and any document released).
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "ProjectText.h"
#include "input/JsonInput.h"
#include "input/ProjectFile.h"
#include "views/ProjectWriter.h"

namespace {

double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int make(int records, const QString& dir) {
    const QByteArray lean = zorbench::projectText(records);
    if (!write(dir + QStringLiteral("/lean.json"), lean)) return 1;
    const QByteArray written =
        zorhost::writeProject(zorhost::readProjectText(lean, QStringLiteral("lean.json")));
    return write(dir + QStringLiteral("/written.json"), written) ? 0 : 1;
}

int load(const QString& file, bool document) {
    const double before = residentMiB();
    const auto start = std::chrono::steady_clock::now();
    VelModel model;
    if (document) {
        model = zorhost::readProject(zorhost::readJsonRoot(file), zorhost::JsonSource(file),
                                     zorhost::JsonPlace());
    } else {
        model = zorhost::loadProjectFile(file);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("{\"seconds\": %.3f, \"peakMiB\": %.0f, \"modelMiB\": %.0f}\n", seconds,
                peakMiB() - before, residentMiB() - before);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc == 4)
        return make(std::stoi(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (command == "load" && (argc == 3 || argc == 4))
        return load(QString::fromLocal8Bit(argv[2]), argc == 4);
    std::fprintf(stderr, "usage: zor_project_load make RECORDS DIR | load FILE [document]\n");
    return 2;
}
