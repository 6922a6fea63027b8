/*
 * Lists the rows of a detail table that use a resource, directly or through mixes containing it,
 * with the amount of the original resource each row accounts for. A walk up the mix table first
 * gathers one factor per resource id; the detail rows naming each id are then collected, ordered
 * and multiplied by its factor. The caller's expanded map receives the ids reached, and a resource
 * already in it adds nothing to the list.
 */
#include "zorshare/ZorShareLMMUtils.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>

#include "ZorShareFields.h"
#include "zorshare/ZorFieldNames.h"
#include "zorshare/ZorShareJournal.h"

using zorshare_detail::hasField;
using zorshare_detail::rowsWhere;

namespace {

const char* const kFamily = "ZorShareLMMUtils";

double quantityOf(const VelRecord& row) {
    return row.findField(pfnQuantity).isEmpty() ? 0.0 : row.asFloat(pfnQuantity);
}

// Adds to factors, for the resource and every mix above it along each path, how much of the
// original resource one unit holds. onPath stops a walk that comes round to a mix again.
void collectMixes(const VelTable& mixed, int resourceId, double factor, int level,
                  QHash<int, double>& factors, QMap<int, int>& expanded, QSet<int>& onPath) {
    // Paths add up: with 0.5 of A in B, 0.2 of A in C and 0.3 of C in B, B ends at 0.5 + 0.2 * 0.3
    // = 0.56.
    factors[resourceId] += factor;
    // The level is that of the first path to reach the id; later paths change only the factor.
    if (!expanded.contains(resourceId)) expanded.insert(resourceId, level);
    if (!hasField(mixed, pfnMixResID)) return;
    onPath.insert(resourceId);
    for (const VelRecord& row : rowsWhere(mixed, pfnResID, resourceId)) {
        if (row.isNull(pfnMixResID)) continue;
        const int mix = row.asInteger(pfnMixResID);
        if (onPath.contains(mix)) continue;
        collectMixes(mixed, mix, factor * quantityOf(row), level + 1, factors, expanded, onPath);
    }
    // Leaving the path lets another branch reach this mix again and add its share, which a plain
    // visited set would lose.
    onPath.remove(resourceId);
}

}  // namespace

void ZorShareLMMUtils::getLMMsOfRes(int resourceId, const VelTable& mixedTable,
                                    const VelTable& detailTable, QList<ZorLMMResQtyRec>& list,
                                    QMap<int, int>& expanded, bool withMixes) {
    const ZorShareCall call(kFamily, "getLMMsOfRes", [&] {
        return QStringList{QString::number(resourceId),
                           mixedTable.isEmpty() ? QStringLiteral("-") : mixedTable.fullName(),
                           detailTable.isEmpty() ? QStringLiteral("-") : detailTable.fullName(),
                           withMixes ? QStringLiteral("true") : QStringLiteral("false")};
    });
    if (detailTable.isEmpty()) return;
    QHash<int, double> factors;
    if (withMixes && !expanded.contains(resourceId)) {
        QSet<int> onPath;
        collectMixes(mixedTable, resourceId, 1.0, 0, factors, expanded, onPath);
    } else if (!expanded.contains(resourceId)) {
        expanded.insert(resourceId, 0);
        factors.insert(resourceId, 1.0);
    }

    struct Use {
        VelRecord row;
        double factor;
    };
    std::vector<Use> uses;
    for (auto it = factors.constBegin(); it != factors.constEnd(); ++it) {
        for (const VelRecord& row : rowsWhere(detailTable, pfnResID, it.key()))
            uses.push_back(Use{row, it.value()});
    }
    // QHash iterates in no fixed order, so sorting by record number is what makes the list's order
    // repeatable.
    std::sort(uses.begin(), uses.end(),
              [](const Use& a, const Use& b) { return a.row.recNo() < b.row.recNo(); });
    const bool hasNormItem = hasField(detailTable, pfnNormItemID);
    for (const Use& use : uses) {
        list.append(ZorLMMResQtyRec{hasNormItem ? use.row.asInteger(pfnNormItemID) : 0,
                                    use.row.id(), quantityOf(use.row) * use.factor});
    }
}
