// The detail rows of a sub-item norm item that draw on its bill item's quantity (QDL): worked out
// again when that quantity changes, and when the norm item moves under another bill item.
#pragma once

#include "vel/VelModel.h"
#include "vel/VelRecord.h"

// A norm item whose derived expression contains "QDL" (plain text) has its detail rows, found
// through the norm item table's index file named after FBFX:NormItemQuantityDetail (keyed by the
// norm item's NormItemID), recalculated by the library's calculator with the model's variables;
// a norm item priced by its rows then takes their new total. Nothing happens without the index
// file, the key field or rows.
void zorRecalculateQdlDetailRows(const VelRecord& normItem, const VelModel& model);
