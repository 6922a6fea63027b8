// Links between resources and provisional resources.
//
// A project may carry provisional resources (ProvisionalResource: items at a provisional price)
// beside its resources (Resource). A resource is linked to a provisional resource by one row of
// RelatedResDetail: ResID names the resource, ProvisionalResourceID the provisional resource
// (both hold the other record's id). A link is one-to-one when its provisional resource has no
// other link, one-to-many otherwise. Only these routines read or change that table.
//
// The tables are those of the given record's database (of pdnBusinessDB for a model). Rows are
// found through the platform's link lookups (detailRecords), so a call costs the links of the
// records it is given, never the size of the tables; the one exception is
// checkProvisionalResExist, which compares texts and reads the provisional resources.
//
// Every routine reports its call to the journal (ZorShareCall; records appear as "Table#id")
// and does what it can on a partial model: without the tables, the fields or a record, queries
// give false or an empty answer and changes do nothing.
#pragma once

#include "vel/VelModel.h"
#include "vel/VelRecord.h"

class ZorShareProvisionalUtils {
  public:
    // True when the model's business database has both ProvisionalResource and
    // RelatedResDetail.
    static bool needHandleProvisionalRelated(VelModel model);

    // True when the resource has a link and its (first) provisional resource has no other.
    static bool isOne2OneRelatedByResItem(VelRecord resource);
    // The provisional resource of the resource's first link, or empty.
    static VelRecord getRelatedProvisionalByResItem(VelRecord resource);

    // True when the provisional resource has exactly one link.
    static bool isOne2OneRelatedByProvisionalItem(VelRecord provisional);
    // The resource of the provisional resource's one link; empty unless the link is one-to-one.
    static VelRecord getOne2OneResItemRelatedByProvisional(VelRecord provisional);
    // The resources linked to the provisional resource, in the order of their link rows; a row
    // that names no resource is passed over.
    static VelRecordList getResItemsRelatedByProvisional(VelRecord provisional);

    // True when the resource has at least one link.
    static bool provisionalRelatedExist(VelRecord resource);
    // The first provisional resource, in table order, whose description, specification and unit
    // equal the resource's, letter case ignored (a null text equals an empty one); or empty.
    static VelRecord checkProvisionalResExist(VelModel model, VelRecord resource);

    // Appends the link row (raising its insert events) unless the two are already linked.
    static void connectProvisionalRelated(VelRecord resource, VelRecord provisional);
    // Removes every link row of the resource, in table order, each raising its delete event.
    // The flag is accepted for the host's interface; every link goes whatever it is.
    static void disConnectAllProvisionalRelatedInJob(VelRecord resource, bool flag);
};
