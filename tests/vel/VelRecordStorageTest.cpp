// How records hold their values: each data type, null, empty text and expression texts through
// writes, rollbacks and cancelled updates; records of many fields; records made where others
// have gone; records found by ids near together and far apart.
#include <QMetaType>
#include <algorithm>
#include <map>
#include <random>

#include "VelTestSupport.h"

using namespace veltest;

namespace {

// The tests below turn what they read into text and compare whole lines, so a wrong type, a lost
// null or a value in the wrong field shows in the failure message itself.
class VelRecordStorageTest : public ModelFixture {};

// A field's stored state with the type its value reads as: "double:2.5", "null[1+2]".
QString state(const VelField& field) {
    // The type name is that of the value read back, not of the value written: setAsInteger(7) on
    // the Float field Quantity gives "double:7".
    const QVariant data = field.asVariant();
    // A null field is expected to read as an invalid variant. An empty text is a valid one and
    // gives "QString:", which keeps the two apart.
    QString text = data.isValid()
                       ? QString::fromLatin1(data.typeName()) + QLatin1Char(':') + field.asString()
                       : QStringLiteral("null");
    // Shown apart from the data, since a field may hold an expression while its data is null:
    // "null[2*4]".
    if (!field.expression().isEmpty())
        text += QLatin1Char('[') + field.expression() + QLatin1Char(']');
    return text;
}

// Each case makes its write twice, once in a transaction that is rolled back and once in an update
// that is cancelled, and reads the field inside and after both. All cases share record 1, which
// works only because each one must leave it as it was.
TEST_F(VelRecordStorageTest, EachTypeNullAndExpressionRoundTripThroughRollbackAndCancel) {
    struct Case {
        const char* field;
        std::function<bool(VelField&)> write;
        const char* written;
    };
    const std::vector<Case> cases = {
        {"Code", [](VelField& f) { return f.setAsString(QStringLiteral("x")); }, "QString:x"},
        // An empty text is a value, not null; a null text is null.
        {"Code", [](VelField& f) { return f.setAsString(QStringLiteral("")); }, "QString:"},
        {"Code", [](VelField& f) { return f.setAsString(QString()); }, "null"},
        {"Code", [](VelField& f) { return f.setIsNull(); }, "null"},
        {"Quantity", [](VelField& f) { return f.setAsFloat(-0.125); }, "double:-0.125"},
        {"Quantity", [](VelField& f) { return f.setAsFloat(1e300); }, "double:1e+300"},
        {"Quantity", [](VelField& f) { return f.setAsInteger(7); }, "double:7"},
        {"Quantity", [](VelField& f) { return f.setAsString(QStringLiteral(" 4.5 ")); },
         "double:4.5"},
        // A null variant of the field's own type is null.
        {"Quantity", [](VelField& f) { return f.setValue(QVariant(QVariant::Double)); }, "null"},
        {"Count", [](VelField& f) { return f.setValue(QVariant(QVariant::LongLong)); }, "null"},
        {"Count", [](VelField& f) { return f.setAsInteger(-(qint64(1) << 62)); },
         "qlonglong:-4611686018427387904"},
        {"Count", [](VelField& f) { return f.setAsFloat(2.5); }, "qlonglong:3"},
        {"Count", [](VelField& f) { return f.setAsBoolean(true); }, "qlonglong:1"},
        // False is a value, not null.
        {"Locked", [](VelField& f) { return f.setAsBoolean(false); }, "bool:false"},
        {"Locked", [](VelField& f) { return f.setAsString(QStringLiteral("TRUE")); }, "bool:true"},
        {"QuantityExpr", [](VelField& f) { return f.setExpression(QStringLiteral("1+2")); },
         "double:3[1+2]"},
        {"QuantityExpr", [](VelField& f) { return f.setAsFloat(6); }, "double:6[6]"},
        // The data null and the expression kept.
        {"QuantityExpr", [](VelField& f) { return f.setDataIsNull(); }, "null[2*4]"},
        {"QuantityExpr", [](VelField& f) { return f.setExpression(QStringLiteral("Code+1")); },
         "null[Code+1]"},
        {"QuantityExpr", [](VelField& f) { return f.setIsNull(); }, "null"},
    };
    // Every field starts with a value of its own, so that each write changes one.
    VelRecord r = items.findByID(1);
    ASSERT_TRUE(r.setAsString(QStringLiteral("Code"), QStringLiteral("A")));
    ASSERT_TRUE(r.setAsFloat(QStringLiteral("Quantity"), 1));
    ASSERT_TRUE(r.setAsInteger(QStringLiteral("Count"), 5));
    ASSERT_TRUE(r.setAsBoolean(QStringLiteral("Locked"), true));
    // The expression is evaluated as it is set, so this field starts as "double:8[2*4]".
    ASSERT_TRUE(r.setExpression(QStringLiteral("QuantityExpr"), QStringLiteral("2*4")));
    // Covers both records and their stored fields, so a rollback that restores the written field
    // but disturbs another one is caught too.
    const QString before = dump(items);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.field, c.written).toStdString());
        VelField field = r.fieldByName(QString::fromLatin1(c.field));
        const QString initial = state(field);

        model.beginTransaction();
        ASSERT_TRUE(c.write(field));
        const QString written = state(field);
        model.rollbackTransaction();
        // Read through the handle taken before the transaction: it must show the restored value
        // without being fetched again.
        const QString rolledBack = state(field);

        model.beginUpdate();
        ASSERT_TRUE(c.write(field));
        const QString again = state(field);
        model.cancelUpdate();

        // The four readings in order: written, restored, written again, restored again. For the
        // first case that is "QString:x QString:A QString:x QString:A".
        EXPECT_EQ(QStringList({written, rolledBack, again, state(field)}).join(QLatin1Char(' ')),
                  QStringLiteral("%1 %2 %1 %2").arg(QString::fromLatin1(c.written), initial));
        EXPECT_EQ(dump(items), before);
    }
}

TEST_F(VelRecordStorageTest, ARecordOfMoreThanSixtyFourFieldsKeepsEachFieldsNullApart) {
    std::vector<VelFieldDef> fields;
    // Even fields hold text and odd ones integers, so the int written below is stored through both
    // types.
    for (int f = 0; f < 70; ++f)
        fields.push_back(VelFieldDef{QStringLiteral("F%1").arg(f),
                                     f % 2 ? VelDataType::Integer : VelDataType::String});
    VelTable wide = db.addTable(VelTableDef{QStringLiteral("Wide"), fields});
    VelRecord r = wide.newRecord();
    // The chosen fields lie at both ends of the record and on each side of the boundary between 63
    // and 64.
    for (int f : {0, 1, 63, 64, 65, 69}) ASSERT_TRUE(r.field(f).setValue(f));
    // Fields 0 and 64 have the same position modulo 64. Clearing 64 must leave F0 set, and the
    // value in F0 must not make F64 look set.
    ASSERT_TRUE(r.field(64).setIsNull());
    ASSERT_TRUE(wide.append(r));
    QStringList held;
    // Goes over all 70 fields, so the 64 that were never written must read as null as well.
    for (int f = 0; f < r.fieldCount(); ++f)
        if (!r.field(f).isNull())
            held << r.field(f).fieldName() + QLatin1Char('=') + r.field(f).asString();
    EXPECT_EQ(held.join(QLatin1Char(' ')), "F0=0 F1=1 F63=63 F65=65 F69=69");
}

TEST_F(VelRecordStorageTest, ARecordMadeWhereOthersHaveGoneStartsNull) {
    QStringList gone;
    for (int i = 0; i < 50; ++i) {
        // The record is never appended and its handle goes at the end of the pass, which leaves
        // its storage free for use by a later one. Values go into text, numbers, a boolean and an
        // expression, so a leftover of any of these kinds would be noticed below.
        VelRecord r = items.newRecord();
        r.setAsString(QStringLiteral("Code"), QStringLiteral("gone"));
        r.setAsFloat(QStringLiteral("Quantity"), 9);
        r.setAsInteger(QStringLiteral("Count"), 9);
        r.setAsBoolean(QStringLiteral("Locked"), true);
        r.setExpression(QStringLiteral("QuantityExpr"), QStringLiteral("9"));
    }
    // A deleted record keeps its values while records are made after it.
    VelRecord deleted = items.findByID(2);
    deleted.Delete();
    QStringList fresh;
    for (int i = 0; i < 50; ++i) {
        // Nothing is written to this record: whatever it holds besides null came from a record
        // before it.
        const VelRecord r = items.newRecord();
        // Calculated fields are passed over because their value comes from a formula and not from
        // the record's own storage.
        for (int f = 0; f < r.fieldCount(); ++f)
            if (r.field(f).fieldKind() != vfkCalculated && !r.field(f).isNull())
                fresh << QStringLiteral("%1.%2=%3")
                             .arg(r.id())
                             .arg(r.field(f).fieldName(), state(r.field(f)));
    }
    EXPECT_EQ(fresh.join(QLatin1Char(' ')), "");
    EXPECT_EQ(deleted.asString(QStringLiteral("Code")), "B");
    EXPECT_EQ(deleted.asFloat(QStringLiteral("Quantity")), 2);
}

// The row's values live in its nested table's pool, which goes only with the row's last handle.
TEST(VelRecordLifetimeTest, ARowOfANestedTableStaysReadableAfterItsOwnerAndTheModelAreGone) {
    // Declared outside the block so that this handle outlives the model, the table and the owner.
    VelRecord row;
    {
        VelModel model = VelModel::create();
        VelTable norms =
            model.addDatabase(QStringLiteral("BusinessDB"))
                .addTable(VelTableDef{
                    QStringLiteral("FBFX:NormItem"),
                    {VelFieldDef{QStringLiteral("Code")},
                     VelFieldDef{QStringLiteral("Detail"),
                                 VelDataType::String,
                                 vfkTable,
                                 {},
                                 {},
                                 {VelFieldDef{QStringLiteral("Expr")},
                                  VelFieldDef{QStringLiteral("Amount"), VelDataType::Float}}}}});
        VelRecord owner = norms.newRecord();
        ASSERT_TRUE(norms.append(owner));
        VelTable detail = owner.asTable(QStringLiteral("Detail"));
        row = detail.newRecord();
        ASSERT_TRUE(row.setAsString(QStringLiteral("Expr"), QStringLiteral("L*2")));
        ASSERT_TRUE(row.setAsFloat(QStringLiteral("Amount"), 1.5));
        ASSERT_TRUE(detail.append(row));
        // The owner is deleted while the model still lives, and the model goes at the end of the
        // block, so the row passes through both.
        owner.Delete();
    }
    // A write must still work here, not only a read: Amount goes from 1.5 to 3.
    ASSERT_TRUE(row.setAsFloat(QStringLiteral("Amount"), 3));
    // The row was never deleted itself, yet it must no longer count as in a table nor lead to an
    // owner.
    EXPECT_EQ(QStringLiteral("%1 %2 in table %3, owner %4")
                  .arg(row.asString(QStringLiteral("Expr")), row.asString(QStringLiteral("Amount")))
                  .arg(QLatin1String(row.isInTable() ? "yes" : "no"),
                       QLatin1String(row.table().ownerRecord().isEmpty() ? "none" : "kept")),
              "L*2 3 in table no, owner none");
}

// Records inserted under ids drawn near together and far apart, some removed, some put back by
// a rollback: findByID finds exactly the records in the table.
TEST(VelRecordIdsTest, IdsNearTogetherAndFarApartAreFoundWhileInTheTable) {
    VelModel model = VelModel::create();
    VelTable table = model.addDatabase(QStringLiteral("BusinessDB")).addTable(itemTable());
    // A fixed seed gives the same sequence in every run, so a failure can be repeated.
    std::mt19937 random(15);
    // What the table should hold, kept in step with each append and deletion below; findByID is
    // judged against it.
    std::map<int, VelRecord> held;
    QStringList wrong;
    // Looks up each id in held and a few fixed ones, which may or may not be in use. The last
    // probe, 2147483647, is the largest 32-bit int.
    const auto check = [&](const char* when) {
        const std::vector<int> probes = {1, 2, 999, 1000, 5000, 70000, 1000000000, 2147483647};
        std::vector<int> ids = probes;
        for (const auto& entry : held) ids.push_back(entry.first);
        for (int id : ids) {
            const auto it = held.find(id);
            const VelRecord found = table.findByID(id);
            // An id not held must give an empty record; a held one must give a record equal to the
            // handle kept, not just any record.
            if (it == held.end() ? !found.isEmpty() : found != it->second)
                wrong << QStringLiteral("%1: %2").arg(QString::fromLatin1(when)).arg(id);
        }
    };
    for (int step = 0; step < 3000; ++step) {
        // Of ten choices, 0 and 1 delete a random record, 2 to 4 keep the fresh id, 5 to 7 draw
        // from 1 to 4000 and 8 and 9 from 1000000 up. A deletion drawn while nothing is held falls
        // through and inserts with the fresh id.
        const int choice = static_cast<int>(random() % 10);
        if (choice < 2 && !held.empty()) {
            auto it = held.begin();
            std::advance(it, random() % held.size());
            it->second.Delete();
            held.erase(it);
            continue;
        }
        // Made before the id is chosen, since one choice is the id that newRecord gave it.
        VelRecord r = table.newRecord();
        // Fresh ids, ids near the start, ids far beyond the records held.
        const int id = choice < 5   ? r.id()
                       : choice < 8 ? 1 + static_cast<int>(random() % 4000)
                                    : 1000000 + static_cast<int>(random() % 1000000000);
        // An id in use is passed over and the new record dropped, so the table never gets
        // duplicates here.
        if (held.count(id)) continue;
        r.setId(id);
        ASSERT_TRUE(table.append(r));
        held[id] = r;
    }
    check("filled");
    // Copied before the deletions: the rollback must bring back these very records, so the old
    // handles are compared again.
    std::map<int, VelRecord> kept = held;
    model.beginTransaction();
    // Deletes from the lowest id upwards until half are left, so ids near together go while those
    // far apart mostly stay.
    while (held.size() > kept.size() / 2) {
        held.begin()->second.Delete();
        held.erase(held.begin());
    }
    check("removed");
    model.rollbackTransaction();
    held = kept;
    check("rolled back");
    // Catches records left in the table under ids that no lookup above asked for.
    EXPECT_EQ(table.recordCount(), static_cast<int>(held.size()));
    EXPECT_EQ(wrong.join(QLatin1Char(' ')), "");
}

}  // namespace
