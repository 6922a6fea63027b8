// The expression engine with names and calculated fields. The input's first line is an
// expression; the next three are the formulas of calculated fields C1 to C3 of a table that
// also has data fields A, B and N and an expression field E. The expression is parsed and
// evaluated alone, with the engine's names, on a record (evalExpr) and as E's expression; the
// calculated fields are read. Any of these may throw the engine's or the platform's exception;
// none may crash, hang, or give a number that is not finite.
#include <QStringList>
#include <cmath>

#include "FuzzTarget.h"
#include "pax/PaxException.h"
#include "vel/vel.h"

namespace {

void checkFinite(const UlmData& value, const QString& what) {
    if (value.isNumber() && !std::isfinite(value.asFloat()))
        zorfuzz::broken(what + QStringLiteral(" gives a number that is not finite"));
}

VelModel makeModel(const QStringList& formulas) {
    std::vector<VelFieldDef> fields = {
        VelFieldDef(QStringLiteral("A"), VelDataType::Float),
        VelFieldDef(QStringLiteral("B"), VelDataType::String),
        VelFieldDef(QStringLiteral("N"), VelDataType::Integer),
        VelFieldDef(QStringLiteral("E"), VelDataType::Float, vfkExpression)};
    for (int i = 0; i < 3; ++i)
        fields.emplace_back(
            QStringLiteral("C%1").arg(i + 1), VelDataType::Float, vfkCalculated, QString(),
            // a calculated field must have a formula
            formulas.value(i).trimmed().isEmpty() ? QStringLiteral("0") : formulas.value(i));
    VelModel model = VelModel::create();
    model.addDatabase(QStringLiteral("BusinessDB"))
        .addTable(VelTableDef(QStringLiteral("T"), fields));
    return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;  // long texts add nothing a short one cannot show
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QStringList lines = text.split(QLatin1Char('\n'));
    const QString expression = lines.takeFirst();
    const UlmEngine& engine = velEngine().defaultUlmEngine();
    try {
        checkFinite(engine.evaluate(expression), QStringLiteral("the expression"));
    } catch (const PaxException&) {
    }
    VelModel model = makeModel(lines);
    VelTable table = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("T"));
    VelRecord record = table.newRecord();
    record.setAsFloat(QStringLiteral("A"), 2.5);
    record.setAsString(QStringLiteral("B"), QStringLiteral("12"));
    record.setAsInteger(QStringLiteral("N"), 3);
    table.append(record);
    for (int i = 1; i <= 3; ++i) {
        try {
            const VelField field = record.fieldByName(QStringLiteral("C%1").arg(i));
            if (!field.isNull() && !std::isfinite(field.asFloat()))
                zorfuzz::broken(
                    QStringLiteral("calculated field C%1 holds a number that is not finite")
                        .arg(i));
        } catch (const PaxException&) {
        }
    }
    try {
        checkFinite(record.evalExpr(expression), QStringLiteral("evalExpr"));
    } catch (const PaxException&) {
    }
    try {
        record.setExpression(QStringLiteral("E"), expression);
        const VelField field = record.fieldByName(QStringLiteral("E"));
        if (field.expression() != expression && !expression.trimmed().isEmpty())
            zorfuzz::broken(QStringLiteral("E holds the expression %1").arg(field.expression()));
        if (!field.isNull() && !std::isfinite(field.asFloat()))
            zorfuzz::broken(QStringLiteral("E holds a number that is not finite"));
    } catch (const PaxException&) {
    }
    if (ulm::evaluationFramesInUse() != 0)
        zorfuzz::broken(QStringLiteral("evaluation frames are left taken"));
    return 0;
}
