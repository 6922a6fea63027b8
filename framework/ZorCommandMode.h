// The command-mode guard with which almost every handler begins: while the host runs a command
// (the model's doCommandMode() is not 0) the rules stand still.
#pragma once

#include "vel/VelModel.h"

// field -> record -> table -> model; record -> table -> model; table -> model.
inline bool zorInCommandMode(const VelTable& table) {
    return table.model().doCommandMode() != 0;
}
inline bool zorInCommandMode(const VelRecord& record) {
    return zorInCommandMode(record.table());
}
inline bool zorInCommandMode(const VelField& field) {
    return zorInCommandMode(field.record());
}
