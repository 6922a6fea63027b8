// Gross-rate templates of priced items.
//
// The project's templates are the records of the template table "GrossRateTemplet" in the
// item's database: a template is named by its record id, serves the trade summary held in its
// TradeSummaryID, and the first template whose "IsDefault" is true is the default one. Items are
// the records of the bill items, measure items and their norm items (and the titles that take
// part) that have GrossRateTempletID.
//
// Every routine is journaled, writes through the platform with the flag true (so the bindings on
// the template identifier see its writes as they see an edit), writes only what changes, and
// does nothing on a record that lacks the fields it needs or in a project without templates.
#pragma once

#include "vel/VelModel.h"

class ZorGrossRateUtils {
  public:
    // True when the item has GrossRateTempletID and TradeSummaryID and the project matches
    // templates automatically (AutoMatchRateDetail of the option record of the item's database).
    // The spelling of the name is the host's.
    static bool needMactchGrossRateTempletID(const VelRecord& record);

    // Gives the item the first template that serves its trade summary, else the default
    // template, else no template (null). The spelling of the name is the host's.
    static void autoMactchGrossRate(const VelRecord& record);

    // True when the item must carry no template: a norm item (its table's own name is NormItem)
    // in a project whose gross-rate calculation style is 0, whose templates are those of the
    // bill and measure items above.
    static bool needSetGrossRateTempletIDToNull(const VelRecord& record);

    // A template identifier that names no template is replaced by the default template's, or
    // set null when there is none. A null identifier is valid: the item has no template. Without
    // a template table nothing is checked.
    static void checkGrossRateTempletIDValid(const VelRecord& record);

    // Matches every item of the four item tables of the option table's database anew: with the
    // calculation style 0 norm items get no template, every other item gets the one that serves
    // its trade summary as autoMactchGrossRate chooses it. The estimate type is the host's
    // choice of tables; the stand-in matches the same four tables whatever it is.
    static void autoMatchGrossRateTemplate(const VelModel& model, const VelTable& optionTable,
                                           int estimateType, int calcStyle);
};
