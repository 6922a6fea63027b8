// Regression: a stored empty text is held as a null QString, which lookups read as "no value",
// so locate and index files found no record holding "" (found by the model fuzz target).
#include "VelTestSupport.h"

namespace {

using veltest::addRecord;
using veltest::itemTable;

TEST(VelEmptyTextLookup, LocateAndIndexFilesFindTheRecordsHoldingAnEmptyText) {
    VelModel model = VelModel::create();
    VelTable table = model.addDatabase(QStringLiteral("BusinessDB")).addTable(itemTable());
    addRecord(table, 1, QStringLiteral("A"));
    const VelRecord empty = addRecord(table, 2, QStringLiteral(""));
    addRecord(table, 3, QString());  // a null text is no value
    ASSERT_FALSE(empty.isNull(QStringLiteral("Code")));
    QStringList found;
    // The field's own value read back, an empty text and a null QString all name "".
    for (const QVariant& key : {empty.asVariant(QStringLiteral("Code")),
                                QVariant(QStringLiteral("")), QVariant(QString())})
        found << QString::number(table.locate(QStringLiteral("Code"), key).id());
    for (const VelRecord& record :
         table.indexFiles().find(QStringLiteral("Code")).records(QVariant(QString())))
        found << QString::number(record.id());
    // A null key finds nothing, and the record without a value is not found.
    found << QString::number(table.locate(QStringLiteral("Code"), QVariant()).id());
    EXPECT_EQ(found.join(QLatin1Char(' ')), QStringLiteral("2 2 2 2 0"));
}

}  // namespace
