// Relations of resources to materials for evaluation.
//
// A material for evaluation groups resources through its detail rows: a row of
// EvaluationDetailResource (general materials) or of EvaluationDetailResource_JiangSu
// (regional materials) names its resource in ResID, the resource's id. Journaled (ZorShareCall).
#pragma once

#include "vel/VelRecord.h"
#include "vel/VelTable.h"

class ZorMaterialForEvaluationUtils {
  public:
    // Removes the resource's rows from both detail tables of the resource's database (general
    // first), in table order, each raising its delete event; the materials themselves stay. A
    // table that is absent or has no ResID is passed over. Rows are found through the table's
    // index file named ResID when it has one, else through the platform's link lookup
    // (detailRecords of the resource).
    static void disConnectMaterialForEvaluationRelated(VelRecord resource);
    // The table's rows that name the resource in ResID, in the order the lookup gives: through
    // the table's index file named ResID when it has one that indexes this table, else through
    // the platform's link lookup. A lookup, so not journaled.
    static VelRecordList rowsNaming(const VelTable& table, const VelRecord& resource);
};
