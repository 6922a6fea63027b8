// Other constants of the library: integers and lists.
//
// Every value follows one rule, so that project files can be written by hand.
#pragma once

#include <QString>
#include <QStringList>

// The table tag that the host sets while it renames bid nodes in a batch.
constexpr int c_nBatchModifyBidStructureName = 1;

// The tables of owner-supplied materials.
inline const QStringList c_oCOSMTables = {QStringLiteral("OSMRes")};
