// zorhost: the host runner of the trigger plug-in.
#include <QCoreApplication>
#include <QTextCodec>
#include <QTextStream>
#include <cstdio>

#include "front/Commands.h"

int main(int argc, char** argv) {
    // File names, arguments and output are UTF-8 whatever the locale says (messages are Chinese).
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zorhost"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setCodec("UTF-8");
    err.setCodec("UTF-8");
    const int code = zorhost::runCommandLine(QCoreApplication::arguments(),
                                             QCoreApplication::applicationDirPath(), out, err);
    out.flush();
    err.flush();
    return code;
}
