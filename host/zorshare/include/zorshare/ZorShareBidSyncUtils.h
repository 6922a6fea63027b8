// The summary rows of the bid structure.
//
// The project's summary table (Summary) keeps one row for each bid node that hangs directly
// under the project node (a top-level child: its PID names a node whose own PID is empty). A
// row names its node in BidNodeID and carries the node's name as its description and the node's
// amount as its base-amount expression.
#pragma once

#include "vel/VelRecord.h"

class ZorShareBidSyncUtils {
  public:
    // Gives a top-level child its summary row, or refreshes the row it has; does nothing for any
    // other node, or when the node's database has no summary table with BidNodeID. A new row is
    // filled before it is inserted, among the rows of the node's top-level siblings in the
    // nodes' order (appended when none of them has a row); a refreshed row is written through
    // the platform. Journaled.
    static void syncSummaryTable(const VelRecord& node);
};
