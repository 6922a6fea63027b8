// The view condition parser ("Field = value"). A table holds each value twice, in a field with an
// index (a link field, or a declared index) and in a twin without one: a condition must select
// the same records whichever of the two it names, and a condition that does not read throws the
// platform's exception. The input is the condition on the indexed field; the twin's condition is
// the same text with the field's name changed.
#include <QStringList>

#include "FuzzTarget.h"
#include "pax/PaxException.h"
#include "vel/vel.h"

namespace {

VelTable makeTable(VelModel& model) {
    const std::vector<VelFieldDef> fields = {
        VelFieldDef(QStringLiteral("L"), VelDataType::Integer, vfkData, QStringLiteral("T")),
        VelFieldDef(QStringLiteral("L2"), VelDataType::Integer),
        VelFieldDef(QStringLiteral("S"), VelDataType::String),
        VelFieldDef(QStringLiteral("S2"), VelDataType::String),
        VelFieldDef(QStringLiteral("F"), VelDataType::Float),
        VelFieldDef(QStringLiteral("F2"), VelDataType::Float),
        VelFieldDef(QStringLiteral("B"), VelDataType::Boolean),
        VelFieldDef(QStringLiteral("B2"), VelDataType::Boolean)};
    const std::vector<VelIndexDef> indexes = {
        VelIndexDef(QStringLiteral("S"), QStringLiteral("S")),
        VelIndexDef(QStringLiteral("F"), QStringLiteral("F")),
        VelIndexDef(QStringLiteral("B"), QStringLiteral("B"))};
    VelTable table = model.addDatabase(QStringLiteral("BusinessDB"))
                         .addTable(VelTableDef(QStringLiteral("T"), fields, indexes));
    const QStringList texts = {QStringLiteral("a"),  QStringLiteral("A"),   QString(),
                               QStringLiteral("1"),  QStringLiteral("'a'"), QStringLiteral(" x "),
                               QStringLiteral("1e3")};
    const std::vector<double> numbers = {0, 1, 1.5, -2, 1000, 1e15, 0.1};
    for (int i = 0; i < 14; ++i) {
        VelRecord record = table.newRecord();
        if (i % 5 != 4) {  // every fifth holds nulls
            record.setAsInteger(QStringLiteral("L"), i % 4);
            record.setAsInteger(QStringLiteral("L2"), i % 4);
            record.setAsString(QStringLiteral("S"), texts[i % texts.size()]);
            record.setAsString(QStringLiteral("S2"), texts[i % texts.size()]);
            record.setAsFloat(QStringLiteral("F"), numbers[i % numbers.size()]);
            record.setAsFloat(QStringLiteral("F2"), numbers[i % numbers.size()]);
            record.setAsBoolean(QStringLiteral("B"), i % 2);
            record.setAsBoolean(QStringLiteral("B2"), i % 2);
        }
        table.append(record);
    }
    return table;
}

QString select(const VelTable& table, const QString& condition) {
    try {
        QStringList ids;
        const VelView view = table.createStaticView(QStringLiteral("v"), condition);
        for (const VelRecord& record : view.records()) ids << QString::number(record.id());
        return ids.join(QLatin1Char(','));
    } catch (const PaxException&) {
        return QStringLiteral("refused");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1024) return 0;
    static VelModel model = VelModel::create();
    static VelTable table = makeTable(model);
    const QString condition =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QString indexed = select(table, condition);
    // The twin: the same condition on the field without an index.
    const int eq = condition.indexOf(QLatin1Char('='));
    if (eq <= 0) return 0;
    const QString name = condition.left(eq).trimmed();
    for (const char* field : {"L", "S", "F", "B"}) {
        // The platform ignores letter case as lower case does (a long s is not an s).
        if (name.toLower() != QString::fromLatin1(field).toLower()) continue;
        const QString twin = QLatin1String(field) + QStringLiteral("2 =") + condition.mid(eq + 1);
        const QString plain = select(table, twin);
        if (plain != indexed)
            zorfuzz::broken(
                QStringLiteral("condition \"%1\" selects [%2] with the index, [%3] without")
                    .arg(condition, indexed, plain));
    }
    return 0;
}
