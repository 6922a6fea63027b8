// The project text of the runner's project-file benchmarks: a bill table of every field kind,
// with a link, an index and a nested table on some records (the "lean" file of the load
// figures).
#pragma once

#include <QByteArray>
#include <QString>

namespace zorbench {

// A project of that many records, about 94 bytes each.
inline QByteArray projectText(int records) {
    QByteArray text = R"({"tables": [{"name": "FBFX:BQItem", "fields": [
        {"name": "Code", "type": "string"}, {"name": "Name", "type": "string"},
        {"name": "Quantity", "type": "float"},
        {"name": "QuantityExpr", "type": "float", "kind": "expression"},
        {"name": "Double", "type": "float", "kind": "calculated", "expr": "Quantity*2"},
        {"name": "PID", "type": "int", "link": "FBFX:BQItem"}, {"name": "Locked", "type": "bool"},
        {"name": "Info", "kind": "table", "fields": [{"name": "Content", "type": "string"}]}],
      "indexes": ["Code"], "records": [)";
    for (int i = 1; i <= records; ++i) {
        if (i > 1) text += ",";
        text += QStringLiteral(R"({"$id": %1, "Code": "01%1", "Name": "项目%1", "Quantity": %2,)"
                               R"( "QuantityExpr": "%1*2", "PID": %3, "Locked": %4, "Info": [%5]})")
                    .arg(i)
                    .arg(i * 0.25)
                    .arg(i / 10)
                    .arg(i % 2 ? QStringLiteral("true") : QStringLiteral("false"))
                    .arg(i % 100 ? QString() : QStringLiteral(R"({"Content": "c"})"))
                    .toUtf8();
    }
    return text + "]}]}";
}

}  // namespace zorbench
