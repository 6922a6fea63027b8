// Uses of resources by norm items: the labour, material and machine detail rows (LMM details).
//
// A detail table (FBFX:LMMDetail, CSXM:LMMDetail) holds one row per resource a norm item uses:
// ResID names the resource, NormItemID the norm item, Quantity how much of the resource the
// norm item takes. A mixed resource is a resource made of others: its rows in MixResLMMDetail
// name it in MixResID, a component in ResID, and the component's quantity per unit of the mix in
// Quantity. Mixes may contain mixes.
//
// Journaled (ZorShareCall); tolerant of absent tables and fields. Rows are found through index
// files named after the field they key (ResID); a table without one is read whole.
#pragma once

#include <QList>
#include <QMap>

#include "vel/VelTable.h"

// One use of a resource: the norm item, the detail row through which it uses the resource, and
// the quantity of the resource used there.
struct ZorLMMResQtyRec {
    int normItemId;
    int lmmDetailId;
    double quantity;
};

class ZorShareLMMUtils {
  public:
    // Appends to list one entry for each row of detailTable that uses the resource, in table
    // order: a row naming it directly takes its own Quantity; a row naming a mixed resource that
    // contains it (through mixedTable, when withMixes is true) takes its Quantity times the
    // resource's quantity per unit of the mix, summed over the ways the mix contains it.
    //
    // expanded is the routine's working state, for the caller to start empty: it maps the
    // resource (0) and each mix found to contain it to the number of mixing levels between them
    // when first found (1 for a mix holding the resource, 2 for a mix holding such a mix). A
    // resource already in it is not looked for again, and a mix that contains itself, directly
    // or through others, is followed once round.
    static void getLMMsOfRes(int resourceId, const VelTable& mixedTable,
                             const VelTable& detailTable, QList<ZorLMMResQtyRec>& list,
                             QMap<int, int>& expanded, bool withMixes);
};
