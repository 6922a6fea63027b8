// The project options that govern how linked resources and provisional resources copy their
// texts to each other. They live in the option table of the business database, read as a property
// table; a model without the table or the option takes the default.
#pragma once

#include "vel/VelModel.h"
#include "vel/VelPropTable.h"
#include "zorshare/ZorNames.h"

struct ZorProvisionalSyncOptions {
    bool oneToManyPermitted = false;  // "IsPermitOneToManySynDesSpec"
    bool oneToOnePermitted = true;    // "IsPermitOneToOneSynDesSpec"

    static ZorProvisionalSyncOptions read(const VelModel& model) {
        ZorProvisionalSyncOptions options;
        const VelPropTable table(model.findTable(pdnBusinessDB, ptnOption));
        const VelField oneToMany = table.findField(QStringLiteral("IsPermitOneToManySynDesSpec"));
        if (!oneToMany.isEmpty()) options.oneToManyPermitted = oneToMany.asBoolean();
        const VelField oneToOne = table.findField(QStringLiteral("IsPermitOneToOneSynDesSpec"));
        if (!oneToOne.isEmpty()) options.oneToOnePermitted = oneToOne.asBoolean();
        return options;
    }
};
