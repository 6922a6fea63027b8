// The command-mode guard with which almost every handler begins: while the host runs a command
// (the model's doCommandMode() is not 0) the rules stand still.
#pragma once

#include "vel/VelModel.h"
#include "vel/VelRecord.h"
#include "vel/VelTable.h"

inline bool zorInCommandMode(const VelTable& table) {
    return table.doCommandMode() != 0;
}
inline bool zorInCommandMode(const VelRecord& record) {
    return record.doCommandMode() != 0;
}
inline bool zorInCommandMode(const VelField& field) {
    return field.doCommandMode() != 0;
}
