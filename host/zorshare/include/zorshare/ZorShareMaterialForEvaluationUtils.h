// Materials for evaluation: master records that group resources of a project.
//
// Each kind has a master table and a detail table; a detail row names its master by an integer
// field holding the master's id and its resource by ResID (a link to Resource):
//   general   MaterialForEvaluation          <- EvaluationDetailResource (MaterialForEvaluationID)
//   regional  MaterialForEvaluation_Jiangsu  <- EvaluationDetailResource_JiangSu
//   (MaterialForEvaluationID) owner's   PartyAEvalMaterial             <-
//   PartyAEvalMaterialDetailRes       (PartyAEvalMaterialID)
//
// Every routine reports its call to the journal (ZorShareCall) and does what it can on a model
// that lacks the tables or fields it uses; none throws for that. Rows are found through the
// detail tables' index files named after the field they key (ResID); a table without one is
// read whole.
#pragma once

#include <QString>

#include "vel/VelModel.h"
#include "vel/VelRecord.h"

class ZorShareMaterialForEvaluationUtils {
  public:
    // Sets the master's Code from the rows given (its remaining detail rows): the Code of the
    // resource each row names, in row order, joined by "+"; rows whose resource is missing or has
    // no code add nothing, so no rows give an empty code. A master without Code is left alone.
    static void rebuildCode(VelRecord master, const VelRecordList& rows);

    // The masters that stand for the resource: those of the general kind having a detail row
    // that names it, each once, in the order of those rows; with withRegional true, then those
    // of the regional kind the same way. Tables are looked up in the model's first database.
    static VelRecordList getMFEResByResID(VelModel model, int resourceId, bool withRegional);
};
