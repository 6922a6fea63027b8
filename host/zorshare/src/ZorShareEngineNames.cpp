// The names that the library adds to the platform's default expression engine, registered once
// when the library is loaded:
//   Zor4GrossRateByType(type, rateDetail)  the gross rate of a rate detail: type 1 evaluates the
//       detail as an expression over the calling record's fields, type 2 reads it as a plain
//       number, any other type gives 0;
//   PrecisionOption.GrossRate, .Quantity, .Amount, .Rate  the decimals that the project's
//       option table sets for each kind of figure.
// A project file is often partial and rate details are typed by users, so none of them throws:
// a detail that does not evaluate gives 0, and an absent option its usual precision.
#include "ulm/UlmEngine.h"
#include "vel/VelEngine.h"
#include "vel/VelModel.h"
#include "zorshare/ZorDatabaseNames.h"
#include "zorshare/ZorTableNames.h"

namespace {

// A rate detail that names the function again (directly or through another field) would
// recurse without end; past this depth the inner calls give 0.
constexpr int kMaxRateDetailDepth = 32;
thread_local int rateDetailDepth = 0;

struct DepthGuard {
    DepthGuard() { ++rateDetailDepth; }
    ~DepthGuard() { --rateDetailDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// The record an expression is evaluated on, or empty for an expression without one.
VelRecord callingRecord(const UlmCall& call) {
    const auto* scope = dynamic_cast<const VelRecordScope*>(call.scope);
    return scope ? scope->record() : VelRecord();
}

UlmData grossRateByType(const UlmCall& call, const std::vector<UlmData>& args) {
    switch (args[0].asInteger()) {
        case 1: {
            const QString detail = args[1].asString();
            if (detail.trimmed().isEmpty() || rateDetailDepth >= kMaxRateDetailDepth) {
                return UlmData::number(0);
            }
            const DepthGuard guard;
            // Only a record's fields are names of a rate detail; without one, numbers alone.
            const UlmScope* scope = dynamic_cast<const VelRecordScope*>(call.scope);
            try {
                return UlmData::number(call.engine.evaluate(detail, scope).asFloat());
            } catch (const PaxException&) {
                return UlmData::number(0);
            }
        }
        case 2:
            return UlmData::number(args[1].asFloat());
        default:
            return UlmData::number(0);
    }
}

// The option table of the record's own database, else the model's business database.
VelTable optionTable(const VelRecord& record) {
    const VelTable table = record.table();
    VelTable option = table.database().findTable(ptnOption);
    if (option.isEmpty()) {
        const VelModel model = table.model();
        if (!model.isEmpty()) option = model.findTable(pdnBusinessDB, ptnOption);
    }
    return option;
}

UlmNameGetter precisionOption(const QString& field, int fallback) {
    return [field, fallback](const UlmCall& call) {
        const VelRecord record = callingRecord(call);
        if (record.isEmpty()) return UlmData::number(fallback);
        const VelField value = optionTable(record)[0].findField(field);
        if (value.isEmpty() || value.isNull()) return UlmData::number(fallback);
        return UlmData::number(value.asInteger());
    };
}

struct EngineNames {
    EngineNames() {
        UlmEngine& engine = velEngine().defaultUlmEngine();
        engine.registerFunction(QStringLiteral("Zor4GrossRateByType"), 2, 2, grossRateByType);
        engine.registerName(QStringLiteral("PrecisionOption.GrossRate"),
                            precisionOption(QStringLiteral("GrossRatePrecision"), 2));
        engine.registerName(QStringLiteral("PrecisionOption.Quantity"),
                            precisionOption(QStringLiteral("QuantityPrecision"), 3));
        engine.registerName(QStringLiteral("PrecisionOption.Amount"),
                            precisionOption(QStringLiteral("AmountPrecision"), 2));
        engine.registerName(QStringLiteral("PrecisionOption.Rate"),
                            precisionOption(QStringLiteral("RatePrecision"), 2));
    }
} const engineNames;

}  // namespace
