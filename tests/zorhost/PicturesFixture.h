// What the picture tests and the `why` tests share: the built zorhost run on files written to a
// temporary folder, and the projects both ask about.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "ZorhostProcess.h"

namespace zorhosttest {

using Result = ZorhostResult;

inline Result zorhost(const QStringList& arguments, const QProcessEnvironment& environment =
                                                        QProcessEnvironment::systemEnvironment()) {
    return runZorhost(arguments, {}, environment);
}

inline const QByteArray kBidProject = bidAndSummaryProject();

// A norm item tree 1 > 2 > 3 > 4, and 5 on its own: the sub-letting mark travels down it one
// level per nested event.
inline const char* const kTreeProject = R"({"tables": [
  {"name": "CSXM:NormItem", "fields": [{"name": "Code", "type": "string"},
                                       {"name": "PID", "type": "int", "link": "CSXM:NormItem"},
                                       {"name": "IsSubLettingItem", "type": "bool"}],
   "indexes": ["PID"],
   "records": [{"$id": 1, "Code": "N1", "IsSubLettingItem": false}, {"$id": 2, "Code": "N2", "PID": 1, "IsSubLettingItem": false},
               {"$id": 3, "Code": "N3", "PID": 2, "IsSubLettingItem": false}, {"$id": 4, "Code": "N4", "PID": 3, "IsSubLettingItem": false},
               {"$id": 5, "Code": "N5", "IsSubLettingItem": false}]}]})";

inline const char* const kMarkTree =
    R"([{"op": "set", "table": "CSXM:NormItem", "id": 1, "field": "IsSubLettingItem", "value": true}])";

class Pictures : public zorhosttest::TempFiles {
  protected:
    QString emptyDir() {
        QDir(dir.path()).mkpath(QStringLiteral("empty"));
        return dir.filePath(QStringLiteral("empty"));
    }
};

}  // namespace zorhosttest
