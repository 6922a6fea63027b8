/*
 * Manages the links between resources and provisional resources, which are rows of a link table
 * holding one id from each side. The queries start from either side, read the link rows that name
 * the record, and look up the record at the other end by id. Other routines add a link, delete a
 * resource's links, or search for a provisional resource that matches by its texts. A missing
 * record or link table reads as having no links.
 */
#include "zorshare/ZorShareProvisionalUtils.h"

#include <QStringList>

#include "vel/VelModel.h"
#include "zorshare/ZorDatabaseNames.h"
#include "zorshare/ZorFieldNames.h"
#include "zorshare/ZorShareJournal.h"
#include "zorshare/ZorTableNames.h"

namespace {

const char* const kFamily = "ZorShareProvisionalUtils";

QString label(const VelRecord& record) {
    return record.isEmpty()
               ? QStringLiteral("-")
               : QStringLiteral("%1#%2").arg(record.table().fullName()).arg(record.id());
}

// The journal's arguments.
QStringList args(const VelRecord& first, const VelRecord& second = VelRecord(),
                 bool withSecond = false) {
    QStringList list{label(first)};
    // The flag, not the record, decides whether a second argument is shown, so an empty second
    // record still appears in the journal as "-".
    if (withSecond) list << label(second);
    return list;
}

// Looks in the record's own database, so a link row and both records it joins are sought in the
// same one.
VelTable tableBeside(const VelRecord& record, const QString& name) {
    if (record.isEmpty()) return VelTable();
    return record.table().database().findTable(name);
}

// The link rows that name the record in the field.
VelRecordList linksOf(const VelRecord& record, const QString& linkField) {
    if (record.isEmpty() || tableBeside(record, ptnRelatedResDetail).isEmpty())
        return VelRecordList();
    return record.detailRecords(ptnRelatedResDetail, QStringLiteral("~") + linkField, false);
}

// The record of the table whose id the row's field holds, or empty.
VelRecord named(const VelRecord& row, const QString& field, const QString& table) {
    const VelField link = row.findField(field);
    // A null link stops here, so its integer reading is never used as an id.
    if (link.isEmpty() || link.isNull()) return VelRecord();
    return tableBeside(row, table).findByID(link.asInteger());
}

// Passes over link rows whose provisional resource cannot be found: with links to ids 12 and 15,
// where 12 no longer exists, the result is 15.
VelRecord firstProvisionalOf(const VelRecord& resource) {
    const VelRecordList links = linksOf(resource, pfnResID);
    for (const VelRecord& row : links) {
        const VelRecord provisional = named(row, pfnProvisionalResourceID, ptnProvisionalResource);
        if (!provisional.isEmpty()) return provisional;
    }
    return VelRecord();
}

// A missing field reads as empty text, so a schema without the field does not by itself prevent a
// match in checkProvisionalResExist.
QString text(const VelRecord& record, const QString& field) {
    const VelField f = record.findField(field);
    return f.isEmpty() ? QString() : f.asString();
}

// Letter case is ignored, and two empty texts count as equal.
bool sameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

// Tells whether the business database has both tables the links depend on; it looks at no
// particular resource or link.
bool ZorShareProvisionalUtils::needHandleProvisionalRelated(VelModel model) {
    const ZorShareCall call(kFamily, "needHandleProvisionalRelated");
    if (model.isEmpty()) return false;
    return !model.findTable(pdnBusinessDB, ptnProvisionalResource).isEmpty() &&
           !model.findTable(pdnBusinessDB, ptnRelatedResDetail).isEmpty();
}

// Goes to the resource's first provisional resource that can be found, then counts the link rows
// on that side. If resources 3 and 4 both link to provisional 9, the count is 2 and the answer is
// false for either.
bool ZorShareProvisionalUtils::isOne2OneRelatedByResItem(VelRecord resource) {
    const ZorShareCall call(kFamily, "isOne2OneRelatedByResItem", [&] { return args(resource); });
    const VelRecord provisional = firstProvisionalOf(resource);
    return !provisional.isEmpty() && linksOf(provisional, pfnProvisionalResourceID).count() == 1;
}

VelRecord ZorShareProvisionalUtils::getRelatedProvisionalByResItem(VelRecord resource) {
    const ZorShareCall call(kFamily, "getRelatedProvisionalByResItem",
                            [&] { return args(resource); });
    return firstProvisionalOf(resource);
}

bool ZorShareProvisionalUtils::isOne2OneRelatedByProvisionalItem(VelRecord provisional) {
    const ZorShareCall call(kFamily, "isOne2OneRelatedByProvisionalItem",
                            [&] { return args(provisional); });
    // Counts link rows without looking up the resource, so a single link counts even if the
    // resource it names cannot be found.
    return linksOf(provisional, pfnProvisionalResourceID).count() == 1;
}

VelRecord ZorShareProvisionalUtils::getOne2OneResItemRelatedByProvisional(VelRecord provisional) {
    const ZorShareCall call(kFamily, "getOne2OneResItemRelatedByProvisional",
                            [&] { return args(provisional); });
    const VelRecordList links = linksOf(provisional, pfnProvisionalResourceID);
    // With no link or several there is no single partner to return. A single link can still give
    // an empty record, when its resource is not found.
    if (links.count() != 1) return VelRecord();
    return named(links[0], pfnResID, ptnResource);
}

// Follows the order of the link rows and leaves out links whose resource cannot be found, so the
// list can be shorter than the number of links.
VelRecordList ZorShareProvisionalUtils::getResItemsRelatedByProvisional(VelRecord provisional) {
    const ZorShareCall call(kFamily, "getResItemsRelatedByProvisional",
                            [&] { return args(provisional); });
    VelRecordList resources;
    for (const VelRecord& row : linksOf(provisional, pfnProvisionalResourceID)) {
        const VelRecord resource = named(row, pfnResID, ptnResource);
        if (!resource.isEmpty()) resources.add(resource);
    }
    return resources;
}

// Tests only for link rows. It can therefore be true where getRelatedProvisionalByResItem returns
// an empty record, because the provisional resource named by the link is not found.
bool ZorShareProvisionalUtils::provisionalRelatedExist(VelRecord resource) {
    const ZorShareCall call(kFamily, "provisionalRelatedExist", [&] { return args(resource); });
    return !linksOf(resource, pfnResID).isEmpty();
}

// Returns the first provisional resource, in table order, whose description, spec and unit all
// equal the resource's. "Cement", "P42", "t" matches "cement", "p42", "T", but not a record with
// the unit "kg". Links play no part in the search.
VelRecord ZorShareProvisionalUtils::checkProvisionalResExist(VelModel model, VelRecord resource) {
    const ZorShareCall call(kFamily, "checkProvisionalResExist", [&] { return args(resource); });
    if (model.isEmpty() || resource.isEmpty()) return VelRecord();
    const VelTable provisionals = model.findTable(pdnBusinessDB, ptnProvisionalResource);
    const QString description = text(resource, pfnDescription);
    const QString spec = text(resource, pfnSpec);
    const QString unit = text(resource, pfnUnit);
    for (int i = 0; i < provisionals.recordCount(); ++i) {
        const VelRecord candidate = provisionals[i];
        if (sameText(text(candidate, pfnDescription), description) &&
            sameText(text(candidate, pfnSpec), spec) && sameText(text(candidate, pfnUnit), unit))
            return candidate;
    }
    return VelRecord();
}

// Adds the link row for the pair unless it is already there, so the call can be repeated. The row
// goes into the link table of the resource's database.
void ZorShareProvisionalUtils::connectProvisionalRelated(VelRecord resource,
                                                         VelRecord provisional) {
    const ZorShareCall call(kFamily, "connectProvisionalRelated",
                            [&] { return args(resource, provisional, true); });
    if (resource.isEmpty() || provisional.isEmpty()) return;
    VelTable links = tableBeside(resource, ptnRelatedResDetail);
    if (links.isEmpty() || links.tableSchema().findFieldSchema(pfnResID).isEmpty() ||
        links.tableSchema().findFieldSchema(pfnProvisionalResourceID).isEmpty())
        return;
    // A second row for the same pair would raise the provisional resource's link count to 2, and
    // the one-to-one routines would stop treating the pair as such.
    for (const VelRecord& row : linksOf(resource, pfnResID)) {
        if (row.asInteger(pfnProvisionalResourceID) == provisional.id()) return;
    }
    VelRecord row = links.newRecord();
    row.setAsInteger(pfnResID, resource.id());
    row.setAsInteger(pfnProvisionalResourceID, provisional.id());
    links.append(row);
}

// Deletes the link rows that name the resource; the provisional resources at their other end are
// not deleted.
void ZorShareProvisionalUtils::disConnectAllProvisionalRelatedInJob(VelRecord resource, bool flag) {
    const ZorShareCall call(kFamily, "disConnectAllProvisionalRelatedInJob", [&] {
        return QStringList{label(resource),
                           flag ? QStringLiteral("true") : QStringLiteral("false")};
    });
    for (VelRecord row : linksOf(resource, pfnResID)) row.Delete();
}
