// Small helpers of the common-core library's tests.
#pragma once

#include <QStringList>

#include "vel/vel.h"

namespace zorshare_test {

inline VelFieldDef fieldDef(const QString& name, VelDataType type, int kind = vfkData) {
    VelFieldDef def;
    def.name = name;
    def.type = type;
    def.kind = kind;
    return def;
}

// One line per binding, in binding order: "kind plain|delayed database/table/field handler
// [description]".
inline QStringList renderBindings(const VelModel& model) {
    QStringList lines;
    for (const VelBindingInfo& b : model.bindings()) {
        lines << QStringLiteral("%1 %2 %3/%4/%5 %6 [%7]")
                     .arg(velEventKindName(b.kind), b.delayed ? "delayed" : "plain", b.database,
                          b.table, b.field, b.handlerClass, b.description);
    }
    return lines;
}

}  // namespace zorshare_test
