// Structure and lookups: names, typed access, conversions, expression and calculated fields,
// nested tables, links and detail records, indexes, views and property tables.
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

#include <QRegularExpression>

#include "VelTestSupport.h"

using namespace veltest;

namespace {

class VelModelTest : public ModelFixture {};

TEST_F(VelModelTest, TableNamesAndSelfNames) {
    struct Case {
        const char* text;
        bool self;
    } cases[] = {{"FBFX:BQItem", true},  {"fbfx:bqitem", true}, {"BQItem", true},
                 {"CSXM:BQItem", false}, {"BQItem2", false},    {"", false}};
    EXPECT_EQ(items.nameSpace(), "FBFX");
    EXPECT_EQ(items.name(), "BQItem");
    EXPECT_EQ(items.fullName(), "FBFX:BQItem");
    for (const Case& c : cases)
        EXPECT_EQ(items.isSelfName(QLatin1String(c.text)), c.self) << c.text;
    VelTable plain =
        db.addTable(VelTableDef{QStringLiteral("Option"), {VelFieldDef{QStringLiteral("X")}}});
    EXPECT_EQ(plain.nameSpace(), "");
    EXPECT_EQ(plain.fullName(), "Option");
    EXPECT_EQ(model.findTable(QStringLiteral("businessdb"), QStringLiteral("option")), plain);
    EXPECT_EQ(model[0].tables().find(QStringLiteral("FBFX:BQItem")), items);
    EXPECT_TRUE(model[1].isEmpty());
    EXPECT_TRUE(model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Missing")).isEmpty());
}

// The self-name test settles most texts by length or exact text before folding letter case; it
// must answer as a folded compare of the whole text does, also for letters whose case differs
// in other scripts (Kelvin sign, dotted I, sharp s, letters outside the basic plane).
TEST_F(VelModelTest, SelfNamesAnswerAsAFoldedCompareDoes) {
    const QStringList names = {QStringLiteral("Straße"), QString::fromUtf8("Ns:\u212Aelvin"),
                               QString::fromUtf8("\U00010400x"), QString::fromUtf8("\u0130d")};
    const QStringList texts = {"FBFX:BQItem",
                               "fbfx:BQITEM",
                               "BQItem",
                               "bqitem",
                               "FBFX:BQItem ",
                               "FBFX:BQIte",
                               "Straße",
                               "STRASSE",
                               "straße",
                               "STRAßE",
                               "ns:kelvin",
                               "Kelvin",
                               "kelvin",
                               QString::fromUtf8("\U00010428x"),
                               QString::fromUtf8("\U00010400X"),
                               QString::fromUtf8("i\u0307d"),
                               "id",
                               QString::fromUtf8("\u0130D"),
                               "",
                               ":",
                               "X:BQItem",
                               "Ns:Kelvin:"};
    std::vector<VelTable> tables{items};
    for (const QString& name : names)
        tables.push_back(db.addTable(VelTableDef{name, {VelFieldDef{QStringLiteral("X")}}}));
    QStringList differ;
    for (const VelTable& table : tables) {
        for (const QString& text : texts) {
            const bool folded = text.compare(table.fullName(), Qt::CaseInsensitive) == 0 ||
                                (!text.contains(QLatin1Char(':')) &&
                                 text.compare(table.name(), Qt::CaseInsensitive) == 0);
            if (table.isSelfName(text) != folded)
                differ << table.fullName() + QStringLiteral(" / ") + text;
        }
    }
    EXPECT_EQ(differ.join(QStringLiteral(", ")), QString());
}

TEST_F(VelModelTest, MalformedDeclarationsAreRefused) {
    std::vector<VelTableDef> bad = {
        VelTableDef{QStringLiteral("FBFX:BQItem"), {}},  // duplicate table
        VelTableDef{QString(), {}},
        VelTableDef{QStringLiteral("T1"),
                    {VelFieldDef{QStringLiteral("A")}, VelFieldDef{QStringLiteral("a")}}},
        VelTableDef{QStringLiteral("T2"),
                    {VelFieldDef{QStringLiteral("C"), VelDataType::Float, vfkCalculated}}},
        VelTableDef{QStringLiteral("T3"),
                    {VelFieldDef{QStringLiteral("N"), VelDataType::String, vfkTable}}},
        VelTableDef{QStringLiteral("T4"),
                    {VelFieldDef{QStringLiteral("A")}},
                    {VelIndexDef{QStringLiteral("I"), QStringLiteral("B"), {}}}},
    };
    for (const VelTableDef& def : bad)
        EXPECT_THROW(db.addTable(def), VelException) << def.name.toStdString();
}

TEST_F(VelModelTest, TypedAccessByAMissingFieldThrowsNamingTableAndField) {
    VelRecord r = items[0];
    EXPECT_TRUE(r.findField(QStringLiteral("Nope")).isEmpty());
    try {
        r.asFloat(QStringLiteral("Nope"));
        FAIL();
    } catch (const VelException& e) {
        EXPECT_EQ(e.message(), "table FBFX:BQItem has no field Nope");
    }
    EXPECT_THROW(r.setAsString(QStringLiteral("Nope"), QStringLiteral("x")), VelException);
    EXPECT_THROW(r.setAsFloat(QStringLiteral("Double"), 1), VelException);  // calculated
    EXPECT_THROW(r.setAsString(QStringLiteral("Quantity"), QStringLiteral("abc")), VelException);
    VelRecord empty;
    EXPECT_EQ(empty.asFloat(QStringLiteral("Nope")), 0);
    EXPECT_FALSE(empty.setAsString(QStringLiteral("Nope"), QStringLiteral("x")));
}

TEST_F(VelModelTest, ReadsConvertBetweenTypes) {
    struct Case {
        const char* field;
        QVariant stored;
        bool asBool;
        int asInt;
        double asFloat;
        const char* asText;
    } cases[] = {
        {"Code", QStringLiteral("12.5"), false, 13, 12.5, "12.5"},
        {"Code", QStringLiteral("true"), true, 0, 0, "true"},
        {"Quantity", 2.5, true, 3, 2.5, "2.5"},
        {"Quantity", QStringLiteral(" 4 "), true, 4, 4, "4"},
        {"Count", 7, true, 7, 7, "7"},
        {"Locked", true, true, 1, 1, "true"},
        {"Locked", QStringLiteral("0"), false, 0, 0, "false"},
        {"Quantity", QVariant(), false, 0, 0, ""},
        {"Count", -2, true, -2, -2, "-2"},
        {"Count", QVariant(), false, 0, 0, ""},
        {"Locked", QVariant(), false, 0, 0, ""},
    };
    VelRecord r = items[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const QString f = QLatin1String(c.field);
        r.setValue(f, c.stored);
        EXPECT_EQ(r.asBoolean(f), c.asBool);
        EXPECT_EQ(r.asInteger(f), c.asInt);
        EXPECT_DOUBLE_EQ(r.asFloat(f), c.asFloat);
        EXPECT_EQ(r.asString(f), QLatin1String(c.asText));
        EXPECT_EQ(r.isNull(f), !c.stored.isValid());
    }
}

TEST_F(VelModelTest, NumbersAnIntegerCannotHoldAreRefusedOnWriteAndSaturateOnRead) {
    VelRecord r = items[0];
    r.setAsInteger(QStringLiteral("Count"), 5);
    for (const QVariant& big :
         {QVariant(1e30), QVariant(QStringLiteral("1e30")), QVariant(-9.3e18),
          QVariant(std::numeric_limits<double>::infinity()), QVariant(QStringLiteral("nan"))}) {
        EXPECT_THROW(r.setValue(QStringLiteral("Count"), big), VelException)
            << big.toString().toStdString();
        EXPECT_EQ(r.asInteger(QStringLiteral("Count")), 5);
    }
    EXPECT_TRUE(r.setValue(QStringLiteral("Count"), 9.2e18));
    EXPECT_EQ(r.asInt64(QStringLiteral("Count")), qint64(9200000000000000000));
    struct Case {
        double stored;
        int asInteger;
        qint64 asInt64;
    } cases[] = {
        {3e9, INT_MAX, qint64(3000000000)},
        {-3e9, INT_MIN, qint64(-3000000000)},
        {1e300, INT_MAX, std::numeric_limits<qint64>::max()},
        {-1e300, INT_MIN, std::numeric_limits<qint64>::min()},
        {-2.5, -3, -3},
    };
    for (const Case& c : cases) {
        r.setAsFloat(QStringLiteral("Quantity"), c.stored);
        EXPECT_EQ(r.asInteger(QStringLiteral("Quantity")), c.asInteger) << c.stored;
        EXPECT_EQ(r.asInt64(QStringLiteral("Quantity")), c.asInt64) << c.stored;
    }
}

TEST_F(VelModelTest, ExpressionAndCalculatedFields) {
    VelRecord r = items[0];
    r.setExpression(QStringLiteral("QuantityExpr"), QStringLiteral("Quantity*3+1"));
    EXPECT_EQ(r.asFloat(QStringLiteral("QuantityExpr")), 4);
    EXPECT_EQ(r.expression(QStringLiteral("QuantityExpr")), "Quantity*3+1");
    r.setExpression(QStringLiteral("QuantityExpr"),
                    QStringLiteral("2*QDL"));  // QDL is no field here
    EXPECT_TRUE(r.isNull(QStringLiteral("QuantityExpr")));
    EXPECT_EQ(r.expression(QStringLiteral("QuantityExpr")), "2*QDL");
    r.setDataIsNull(QStringLiteral("QuantityExpr"));
    EXPECT_EQ(r.expression(QStringLiteral("QuantityExpr")), "2*QDL");
    r.setIsNull(QStringLiteral("QuantityExpr"));
    EXPECT_EQ(r.expression(QStringLiteral("QuantityExpr")), "");
    r.setAsFloat(QStringLiteral("QuantityExpr"), 2.5);  // a plain value is its own expression
    EXPECT_EQ(r.expression(QStringLiteral("QuantityExpr")), "2.5");

    r.setAsFloat(QStringLiteral("Quantity"), 2.25);
    EXPECT_EQ(r.asFloat(QStringLiteral("Double")), 4.5);
    EXPECT_EQ(r.evalExpr(QStringLiteral("RMBNum(Double*10000/1.8)")).asString(), "贰万伍仟元整");
    EXPECT_THROW(r.evalExpr(QStringLiteral("Unknown+1")), UlmException);
}

// Infinity was stored, then shown and saved as null: the model in memory and the one written
// out differed.
TEST_F(VelModelTest, NonFiniteNumbersAreRefusedLikeValuesThatDoNotConvert) {
    AfterUpdate after(trace, QStringLiteral("after"));
    BeforeUpdate before(trace, QStringLiteral("before"));
    for (const char* f : {"Code", "Quantity", "QuantityExpr", "Count", "Locked"}) {
        bindAfter(after, QLatin1String(f));
        bindBefore(before, QLatin1String(f));
    }
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* field;
        QVariant value;
        const char* message;
    } cases[] = {
        {"Quantity", inf, "value inf is not a finite number: field FBFX:BQItem.Quantity"},
        {"Quantity", -inf, "value -inf is not a finite number"},
        {"Quantity", std::nan(""), "value nan is not a finite number"},
        {"QuantityExpr", inf, "value inf is not a finite number"},
        {"Code", inf, "value inf is not a finite number: field FBFX:BQItem.Code"},
        {"Count", -inf, "value -inf is not a finite number"},
        {"Locked", std::nan(""), "value nan is not a finite number"},
        {"Quantity", QStringLiteral("inf"),
         "value \"inf\" does not fit field FBFX:BQItem.Quantity"},
        {"Quantity", QStringLiteral("nan"), "value \"nan\" does not fit"},
    };
    VelRecord r = items[0];
    const QString stored = dump(items);
    for (const Case& c : cases) {
        try {
            r.setValue(QLatin1String(c.field), c.value);
            ADD_FAILURE() << "no error for " << c.field;
        } catch (const VelException& e) {
            EXPECT_TRUE(e.message().startsWith(QLatin1String(c.message)))
                << e.message().toStdString();
        }
    }
    EXPECT_EQ(dump(items), stored);
    EXPECT_EQ(traceText(), "");  // refused before any handler saw it

    // An expression that gives no finite number evaluates to null, as one that does not evaluate.
    r.setExpression(QStringLiteral("QuantityExpr"), QStringLiteral("1e308*10"));
    EXPECT_TRUE(r.isNull(QStringLiteral("QuantityExpr")));
    EXPECT_EQ(r.expression(QStringLiteral("QuantityExpr")), "1e308*10");
    r.setExpression(QStringLiteral("Quantity"), QStringLiteral("0^-1"));
    EXPECT_TRUE(r.isNull(QStringLiteral("Quantity")));
    r.setAsFloat(QStringLiteral("Quantity"), 1e308);
    EXPECT_TRUE(r.isNull(QStringLiteral("Double")));  // a formula's infinity reads as null
}

// The quantity details of a bill item are summed as one chain of terms: 600 rows gave null.
TEST_F(VelModelTest, AnExpressionOfSixHundredTermsEvaluates) {
    QStringList terms;
    for (int i = 1; i <= 600; ++i) terms << QStringLiteral("(%1)").arg(i);
    VelRecord r = items[0];
    r.setExpression(QStringLiteral("QuantityExpr"), terms.join(QLatin1Char('+')));
    EXPECT_EQ(r.asFloat(QStringLiteral("QuantityExpr")), 180300);
}

TEST_F(VelModelTest, AssignCopiesValueAndExpression) {
    VelRecord a = items[0], b = items[1];
    a.setExpression(QStringLiteral("QuantityExpr"), QStringLiteral("1+2"));
    b.fieldByName(QStringLiteral("QuantityExpr"))
        .assign(a.fieldByName(QStringLiteral("QuantityExpr")));
    EXPECT_EQ(b.expression(QStringLiteral("QuantityExpr")), "1+2");
    EXPECT_EQ(b.asFloat(QStringLiteral("QuantityExpr")), 3);
    b.fieldByName(QStringLiteral("Code")).assign(a.fieldByName(QStringLiteral("Quantity")));
    EXPECT_EQ(b.asString(QStringLiteral("Code")), "1");
}

class LinkedModelTest : public ModelFixture {
  protected:
    void SetUp() override {
        ModelFixture::SetUp();
        norms =
            db.addTable(VelTableDef{QStringLiteral("FBFX:NormItem"),
                                    {VelFieldDef{QStringLiteral("Code")},
                                     VelFieldDef{QStringLiteral("BQItemID"), VelDataType::Integer,
                                                 vfkData, QStringLiteral("FBFX:BQItem")},
                                     VelFieldDef{QStringLiteral("OtherID"), VelDataType::Integer,
                                                 vfkData, QStringLiteral("FBFX:BQItem")},
                                     VelFieldDef{QStringLiteral("Detail"),
                                                 VelDataType::String,
                                                 vfkTable,
                                                 {},
                                                 {},
                                                 {VelFieldDef{QStringLiteral("Expr")}}}}});
        for (int i = 0; i < 4; ++i) {
            VelRecord n = norms.newRecord();
            n.setId(10 + i);
            n.setAsString(QStringLiteral("Code"), QStringLiteral("N%1").arg(i));
            n.setAsInteger(QStringLiteral("BQItemID"), i % 2 + 1);
            norms.append(n);
        }
    }
    static QString ids(const VelRecordList& list) {
        QStringList out;
        for (const VelRecord& r : list) out << QString::number(r.id());
        return out.join(QLatin1Char(','));
    }
    VelTable norms;
};

TEST_F(LinkedModelTest, DetailRecordsByLinkNameNamespaceOrFirstLink) {
    // Tables without namespace: one that shares the norm items' name, one that only exists so.
    for (const char* name : {"NormItem", "Remark"}) {
        VelTable table =
            db.addTable(VelTableDef{QLatin1String(name),
                                    {VelFieldDef{QStringLiteral("BQItemID"), VelDataType::Integer,
                                                 vfkData, QStringLiteral("FBFX:BQItem")}}});
        VelRecord r = table.newRecord();
        r.setId(50);
        r.setAsInteger(QStringLiteral("BQItemID"), 1);
        table.append(r);
    }
    VelRecord item = items.findByID(1);
    struct Case {
        const char* table;
        const char* link;
        const char* expected;
    } cases[] = {{"FBFX:NormItem", "~BQItemID", "10,12"},
                 {"NormItem", "~BQItemID", "10,12"},  // taken in the record's namespace first
                 {"nORMiTEM", "~BQItemID", "10,12"},
                 {"Remark", "~BQItemID", "50"},   // else as it is named
                 {"FBFX:NormItem", "", "10,12"},  // the first field that links here
                 {"FBFX:NormItem", "~OtherID", ""},
                 {"FBFX:NormItem", "~Missing", ""},
                 {"CSXM:NormItem", "", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(ids(item.detailRecords(QLatin1String(c.table), QLatin1String(c.link), false)),
                  c.expected)
            << c.table << " " << c.link;
    EXPECT_EQ(norms.locate(QStringLiteral("BQItemID"), 1).id(), 10);  // through the link's index
    norms.move(2, 0);
    EXPECT_EQ(ids(item.detailRecords(QStringLiteral("FBFX:NormItem"), QStringLiteral("~BQItemID"))),
              "12,10");
    EXPECT_EQ(norms.locate(QStringLiteral("BQItemID"), 1).id(), 12);
}

// Look-ups by the same texts are kept while the schema stays: a table added afterwards, or a
// text of the same address that now says something else, is found anew.
TEST_F(LinkedModelTest, DetailLookUpsFollowTheSchemaAndTheirTexts) {
    const QString table = QStringLiteral("FBFX:Remark");
    QString link = QString::fromLatin1("~BQItemID");  // its own characters, written in place below
    VelRecord item = items.findByID(1);
    EXPECT_EQ(ids(item.detailRecords(table, link)), "");
    VelTable remarks = db.addTable(VelTableDef{
        table,
        {VelFieldDef{QStringLiteral("BQItemID"), VelDataType::Integer, vfkData, items.fullName()},
         VelFieldDef{QStringLiteral("OwnerID"), VelDataType::Integer, vfkData, items.fullName()}}});
    VelRecord remark = remarks.newRecord();
    remark.setId(60);
    remark.setAsInteger(QStringLiteral("BQItemID"), 1);
    remark.setAsInteger(QStringLiteral("OwnerID"), 2);
    remarks.append(remark);
    EXPECT_EQ(ids(item.detailRecords(table, link)), "60");
    const QChar* before = link.constData();
    const QString owner = QStringLiteral("~OwnerID");
    for (int i = 0; i < owner.size(); ++i) link[i] = owner[i];
    link.truncate(owner.size());
    ASSERT_EQ(link, owner);
    ASSERT_EQ(link.constData(), before);
    EXPECT_EQ(ids(item.detailRecords(table, link)), "");
    EXPECT_EQ(ids(items.findByID(2).detailRecords(table, link)), "60");
}

// A link's master table is found once per schema: one added after the first look-up is found.
TEST_F(LinkedModelTest, AMasterTableAddedLaterIsFound) {
    VelTable notes =
        db.addTable(VelTableDef{QStringLiteral("FBFX:Note"),
                                {VelFieldDef{QStringLiteral("LaterID"), VelDataType::Integer,
                                             vfkData, QStringLiteral("FBFX:Later")}}});
    VelRecord note = notes.newRecord();
    note.setAsInteger(QStringLiteral("LaterID"), 7);
    notes.append(note);
    const VelField link = note.findField(QStringLiteral("LaterID"));
    EXPECT_TRUE(link.masterRecord().isEmpty());
    VelTable later = db.addTable(
        VelTableDef{QStringLiteral("FBFX:Later"), {VelFieldDef{QStringLiteral("Code")}}});
    VelRecord master = later.newRecord();
    master.setId(7);
    later.append(master);
    EXPECT_EQ(link.masterRecord(), master);
    EXPECT_EQ(note.masterRecord(QStringLiteral("LaterID")), master);
}

TEST_F(LinkedModelTest, MastersAndRoots) {
    VelRecord norm = norms.findByID(11);
    EXPECT_EQ(norm.masterRecord(QStringLiteral("BQItemID")).id(), 2);
    EXPECT_TRUE(norm.masterRecord(QStringLiteral("OtherID")).isEmpty());
    EXPECT_TRUE(norm.fieldByName(QStringLiteral("Code")).masterRecord().isEmpty());  // no link
    VelRecord child = items.findByID(2);
    EXPECT_TRUE(child.isRoot());
    child.setAsInteger(QStringLiteral("PID"), 1);
    EXPECT_FALSE(child.isRoot());
    child.setAsInteger(QStringLiteral("PID"), 99);  // names no record
    EXPECT_TRUE(child.isRoot());
    EXPECT_TRUE(norm.isRoot(QStringLiteral("OtherID")));
    EXPECT_FALSE(norm.isRoot(QStringLiteral("BQItemID")));
}

TEST_F(LinkedModelTest, AParentFieldThatDeclaresNoMasterLinksItsOwnTable) {
    VelTable tree = db.addTable(VelTableDef{
        QStringLiteral("Tree"), {VelFieldDef{QStringLiteral("PID"), VelDataType::Integer}}});
    struct Case {
        int id;
        QVariant parent;
        bool root;
    } cases[] = {{1, QVariant(), true}, {2, 1, false}, {3, 2, false}, {4, 99, true}, {5, 0, true}};
    for (const Case& c : cases) {
        VelRecord r = tree.newRecord();
        r.setId(c.id);
        r.setValue(QStringLiteral("PID"), c.parent);
        tree.append(r);
    }
    for (const Case& c : cases) EXPECT_EQ(tree.findByID(c.id).isRoot(), c.root) << c.id;
    tree.findByID(1).Delete();
    EXPECT_TRUE(tree.findByID(2).isRoot());  // its parent is gone
}

TEST_F(LinkedModelTest, IndexesFollowWritesInsertsDeletesAndCancels) {
    VelRecord item = items.findByID(1);
    auto details = [&] {
        return ids(
            item.detailRecords(QStringLiteral("FBFX:NormItem"), QStringLiteral("~BQItemID")));
    };
    norms.findByID(11).setAsInteger(QStringLiteral("BQItemID"), 1);
    EXPECT_EQ(details(), "10,11,12");
    norms.findByID(10).setIsNull(QStringLiteral("BQItemID"));
    EXPECT_EQ(details(), "11,12");
    norms.findByID(12).Delete();
    EXPECT_EQ(details(), "11");
    model.beginUpdate();
    VelRecord fresh = norms.newRecord();
    fresh.setAsInteger(QStringLiteral("BQItemID"), 1);
    norms.insert(0, fresh);
    EXPECT_EQ(details(), QStringLiteral("%1,11").arg(fresh.id()));
    norms.findByID(11).Delete();
    model.cancelUpdate();
    EXPECT_EQ(details(), "11");
    EXPECT_EQ(items.locate(QStringLiteral("Code"), QStringLiteral("B")).id(), 2);
    EXPECT_EQ(norms.locate(QStringLiteral("BQItemID"), 2).id(), 13);
    EXPECT_EQ(norms.locate(QStringLiteral("Code"), QStringLiteral("N1")).id(), 11);  // by scanning
    EXPECT_TRUE(norms.locate(QStringLiteral("Code"), QStringLiteral("none")).isEmpty());
    EXPECT_THROW(norms.locate(QStringLiteral("Nope"), 1), VelException);
}

TEST_F(LinkedModelTest, IndexFilesByNameAndOfOtherTables) {
    VelTable owner = db.addTable(
        VelTableDef{QStringLiteral("Owner"),
                    {VelFieldDef{QStringLiteral("X")}},
                    {VelIndexDef{QStringLiteral("NormsByItem"), QStringLiteral("BQItemID"),
                                 QStringLiteral("FBFX:NormItem")}}});
    EXPECT_EQ(ids(owner.indexFiles().find(QStringLiteral("normsbyitem")).records(2)), "11,13");
    EXPECT_TRUE(owner.indexFiles().find(QStringLiteral("Other")).isEmpty());
    EXPECT_EQ(ids(owner.indexFiles().find(QStringLiteral("Other")).records(2)), "");
    EXPECT_EQ(ids(items.indexFiles().find(QStringLiteral("Code")).records(QStringLiteral("A"))),
              "1");
}

// A number index keeps whole keys from 0 up by their number and every other key in a hash; a
// key moves between the two as the index grows. Whatever side a key is on, the index must find
// exactly the records that hold it: fractions are not taken for the whole number below them, -0
// is 0, and keys far apart, negative or past the 32-bit range are found as any other.
TEST_F(VelModelTest, ANumberIndexFindsEveryKeyAsItGrowsAndShrinks) {
    VelTable keyed =
        db.addTable(VelTableDef{QStringLiteral("Keyed"),
                                {VelFieldDef{QStringLiteral("Key"), VelDataType::Float}},
                                {VelIndexDef{QStringLiteral("ByKey"), QStringLiteral("Key")}}});
    const VelIndexFile byKey = keyed.indexFiles().find(QStringLiteral("ByKey"));
    const std::vector<double> keys{0,    -0.0, 1,       2,          2.5,          7,     -3,
                                   1500, 5000, 3000000, 2147483647, 4294967296.0, 1e300, 6000};
    int nextId = 1;
    auto add = [&](double key) {
        VelRecord r = keyed.newRecord();
        r.setId(nextId++);
        r.setAsFloat(QStringLiteral("Key"), key);
        EXPECT_TRUE(keyed.append(r));
        return r;
    };
    auto render = [&] {
        QStringList out;
        for (double key : keys) {
            QStringList found;
            for (const VelRecord& r : byKey.records(key)) found << QString::number(r.id());
            const VelRecord first = keyed.locate(QStringLiteral("Key"), key);
            out << QStringLiteral("%1:%2/%3")
                       .arg(key)
                       .arg(found.join(QLatin1Char(',')), QString::number(first.id()));
        }
        return out.join(QLatin1Char(' '));
    };
    // Keys past the vector's first reach go to the hash. Once the index holds enough keys, 6000
    // makes the vector grow over 1500 and 5000, which then move into it.
    for (size_t i = 0; i + 1 < keys.size(); ++i) add(keys[i]);
    EXPECT_EQ(render(),
              "0:1,2/1 0:1,2/1 1:3/3 2:4/4 2.5:5/5 7:6/6 -3:7/7 1500:8/8 5000:9/9 3e+06:10/10 "
              "2.14748e+09:11/11 4.29497e+09:12/12 1e+300:13/13 6000:/0");
    for (int i = 0; i < 2500; ++i) add(100000 + i);
    add(6000);
    add(1500);
    EXPECT_EQ(render(),
              "0:1,2/1 0:1,2/1 1:3/3 2:4/4 2.5:5/5 7:6/6 -3:7/7 1500:8,2515/8 5000:9/9 "
              "3e+06:10/10 2.14748e+09:11/11 4.29497e+09:12/12 1e+300:13/13 6000:2514/2514");
    // Rewrites and deletes leave no record behind in the bucket it left.
    keyed.findByID(1).setAsFloat(QStringLiteral("Key"), 2.5);
    keyed.findByID(8).setAsFloat(QStringLiteral("Key"), 7);
    keyed.findByID(5).Delete();
    keyed.findByID(10).setIsNull(QStringLiteral("Key"));
    keyed.findByID(13).setAsFloat(QStringLiteral("Key"), 5000);
    keyed.findByID(3).Delete();
    EXPECT_EQ(render(),
              "0:2/2 0:2/2 1:/0 2:4/4 2.5:1/1 7:6,8/6 -3:7/7 1500:2515/2515 5000:9,13/9 "
              "3e+06:/0 2.14748e+09:11/11 4.29497e+09:12/12 1e+300:/0 6000:2514/2514");
}

TEST_F(LinkedModelTest, NestedTablesShareOneNameAndOneBinding) {
    VelTable d10 = norms.findByID(10).asTable(QStringLiteral("Detail"));
    VelTable d11 = norms.findByID(11).asTable(QStringLiteral("Detail"));
    EXPECT_NE(d10, d11);
    EXPECT_EQ(d10.fullName(), "FBFX:NormItem.Detail");
    EXPECT_EQ(d10.ownerRecord().id(), 10);
    EXPECT_THROW(norms.findByID(10).asTable(QStringLiteral("Code")), VelException);
    AfterUpdate after(trace, QStringLiteral("detail"));
    model.bindAfterUpdate(QStringLiteral("BusinessDB"), QStringLiteral("FBFX:NormItem.Detail"),
                          QStringLiteral("Expr"), &after, QString(), false);
    for (VelTable t : {d10, d11}) {
        VelRecord row = t.newRecord();
        t.append(row);
        row.setAsString(QStringLiteral("Expr"), QStringLiteral("L*2"));
    }
    EXPECT_EQ(trace.size(), 2);
    model.beginUpdate();
    d10[0].setAsString(QStringLiteral("Expr"), QStringLiteral("changed"));
    model.cancelUpdate();
    EXPECT_EQ(d10[0].asString(QStringLiteral("Expr")), "L*2");
}

TEST_F(LinkedModelTest, StaticViewsAreSnapshotsOfACondition) {
    struct Case {
        const char* condition;
        const char* expected;
    } cases[] = {{"BQItemID = 2", "11,13"},
                 {"BQItemID=1", "10,12"},
                 {"Code = 'N3'", "13"},
                 {"", "10,11,12,13"}};
    for (const Case& c : cases)
        EXPECT_EQ(
            ids(norms.createStaticView(QStringLiteral("v"), QLatin1String(c.condition)).records()),
            c.expected)
            << c.condition;
    VelView view = norms.createStaticView(
        QStringLiteral("v"), QStringLiteral("BQItemID = 2"),
        VelFilterRecordEvent([](const VelRecord& r) { return r.id() != 13; }));
    norms.findByID(13).setAsInteger(QStringLiteral("BQItemID"), 1);
    EXPECT_EQ(ids(view.records()), "11");
    EXPECT_THROW(norms.createStaticView(QStringLiteral("v"), QStringLiteral("no condition")),
                 VelException);
    EXPECT_THROW(norms.createStaticView(QStringLiteral("v"), QStringLiteral("Nope = 1")),
                 VelException);
}

// Calculated fields whose formulas read one another.
class CalculatedFieldsTest : public ModelFixture {
  protected:
    // A table "Calc" with a Quantity and the calculated fields given as name and formula.
    VelRecord recordOf(const std::vector<std::pair<QString, QString>>& formulas,
                       const QString& tableName = QStringLiteral("Calc")) {
        std::vector<VelFieldDef> fields{
            VelFieldDef{QStringLiteral("Quantity"), VelDataType::Float}};
        for (const auto& f : formulas)
            fields.push_back(VelFieldDef{f.first, VelDataType::Float, vfkCalculated, {}, f.second});
        VelTable table = db.addTable(VelTableDef{tableName, fields});
        VelRecord r = table.newRecord();
        r.setAsFloat(QStringLiteral("Quantity"), 1);
        EXPECT_TRUE(table.append(r));
        return r;
    }
    // The error that reading the field raises, or "no error".
    static QString readError(const VelRecord& r, const QString& field) {
        try {
            r.asFloat(field);
        } catch (const VelException& e) {
            return e.message();
        }
        return QStringLiteral("no error");
    }
};

// A field that reads itself hung the runner: every read evaluated again, twice per level.
TEST_F(CalculatedFieldsTest, AFieldThatReadsItselfIsACycleNamedInTheError) {
    VelRecord r = recordOf({{QStringLiteral("A"), QStringLiteral("A+A")},
                            {QStringLiteral("B"), QStringLiteral("C*2")},
                            {QStringLiteral("C"), QStringLiteral("Quantity+B")},
                            {QStringLiteral("D"), QStringLiteral("If(Quantity>5, D, 3)")},
                            {QStringLiteral("E"), QStringLiteral("B+1")}});
    struct Case {
        const char* field;
        const char* error;
    } cases[] = {
        {"A", "calculated field Calc.A depends on itself"},
        {"B", "calculated field Calc.B depends on itself"},
        {"C", "calculated field Calc.C depends on itself"},
        {"E", "calculated field Calc.B depends on itself"},  // the cycle E leads into
        {"D", "no error"},  // only a formula that reaches itself on these values is a cycle
    };
    for (const Case& c : cases)
        EXPECT_TRUE(readError(r, QLatin1String(c.field)).startsWith(QLatin1String(c.error)))
            << c.field << ": " << readError(r, QLatin1String(c.field)).toStdString();
    EXPECT_EQ(r.asFloat(QStringLiteral("D")), 3);
    // An expression that reads the cycle is told so too, and stores nothing.
    EXPECT_THROW(r.setExpression(QStringLiteral("Quantity"), QStringLiteral("A")), VelException);
    EXPECT_EQ(r.asFloat(QStringLiteral("Quantity")), 1);
}

// 24 fields each doubling the one before took seconds, and each more level doubled that.
TEST_F(CalculatedFieldsTest, ADiamondEvaluatesEachFieldOnceARead) {
    static int counted = 0;
    velEngine().defaultUlmEngine().registerFunction(
        QStringLiteral("VelTestCounted"), 1, 1, [](const UlmCall&, const std::vector<UlmData>& a) {
            ++counted;
            return a[0];
        });
    std::vector<std::pair<QString, QString>> formulas{
        {QStringLiteral("F0"), QStringLiteral("VelTestCounted(Quantity)")}};
    for (int i = 1; i <= 20; ++i)
        formulas.push_back({QStringLiteral("F%1").arg(i), QStringLiteral("F%1+F%1").arg(i - 1)});
    VelRecord r = recordOf(formulas);
    counted = 0;
    EXPECT_EQ(r.asFloat(QStringLiteral("F20")), std::ldexp(1.0, 20));
    EXPECT_EQ(counted, 1);
    // What one read found is not kept for the next.
    r.setAsFloat(QStringLiteral("Quantity"), 2);
    EXPECT_EQ(r.asFloat(QStringLiteral("F20")), std::ldexp(2.0, 20));
    EXPECT_EQ(counted, 2);
}

// 64 fields, each formula nested within the engine's limit, overflowed the stack.
TEST_F(CalculatedFieldsTest, FieldsNestedPastTheEvaluationBudgetFailNamingAField) {
    auto chain = [](int levels) {
        std::vector<std::pair<QString, QString>> formulas;
        for (int i = 0; i < levels; ++i) {
            const QString next =
                i + 1 < levels ? QStringLiteral("F%1").arg(i + 1) : QStringLiteral("Quantity");
            formulas.push_back(
                {QStringLiteral("F%1").arg(i),
                 QStringLiteral("Abs(").repeated(200) + next + QString(200, QLatin1Char(')'))});
        }
        return formulas;
    };
    const VelRecord r = recordOf(chain(64));
    const QString error = readError(r, QStringLiteral("F0"));
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^calculated field Calc\\.F\\d+: formulas nested past the "
                                   "evaluation budget of \\d+ frames$"))
                    .match(error)
                    .hasMatch())
        << error.toStdString();
    EXPECT_EQ(ulm::evaluationFramesInUse(), 0);
    EXPECT_EQ(r.asFloat(QStringLiteral("F62")), 1);  // a chain within the budget reads
    // Simple formulas may reach each other far deeper than formulas this nested.
    std::vector<std::pair<QString, QString>> simple;
    for (int i = 0; i < 200; ++i)
        simple.push_back({QStringLiteral("S%1").arg(i),
                          i + 1 < 200 ? QStringLiteral("S%1+1").arg(i + 1) : QStringLiteral("1")});
    EXPECT_EQ(recordOf(simple, QStringLiteral("Simple")).asFloat(QStringLiteral("S0")), 200);
}

TEST_F(VelModelTest, PropertyTablesReadTheFirstRecordAndToleratePartialModels) {
    VelTable options = db.addTable(
        VelTableDef{QStringLiteral("Option"),
                    {VelFieldDef{QStringLiteral("EstiType"), VelDataType::Integer},
                     VelFieldDef{QStringLiteral("NoSyncProjectInfo"), VelDataType::Boolean}}});
    VelPropTable none(model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Absent")));
    VelPropTable empty(options);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(empty.findField(QStringLiteral("EstiType")).isEmpty());
    empty.setAsInteger(QStringLiteral("EstiType"), 3);  // no record: nothing to write
    EXPECT_EQ(options.recordCount(), 0);
    options.append(options.newRecord());
    VelPropTable props(options);
    props.setAsInteger(QStringLiteral("EstiType"), 2);
    props.setAsBoolean(QStringLiteral("Missing"), true);
    EXPECT_EQ(props.asInteger(QStringLiteral("EstiType")), 2);
    EXPECT_FALSE(props.asBoolean(QStringLiteral("NoSyncProjectInfo")));
    EXPECT_FALSE(props.asBoolean(QStringLiteral("Missing")));
}

TEST_F(VelModelTest, IdsAreFreshUniqueAndFixedOnceInATable) {
    VelRecord r = items.newRecord();
    EXPECT_GT(r.id(), 2);
    VelRecord dup = items.newRecord();
    dup.setId(1);
    EXPECT_THROW(items.append(dup), VelException);
    EXPECT_THROW(items[0].setId(5), VelException);
    EXPECT_THROW(r.setId(0), VelException);
    // A deleted record that took another's id would come back beside it when the delete is
    // undone.
    model.beginUpdate();
    VelRecord gone = items.findByID(2);
    gone.Delete();
    EXPECT_THROW(gone.setId(1), VelException);
    model.cancelUpdate();
    EXPECT_EQ(items.findByID(2), gone);
    EXPECT_EQ(items.findByID(1).recNo(), 0);
    VelRecord other = db.addTable(itemTable(QStringLiteral("CSXM:MeasureItem"))).newRecord();
    EXPECT_THROW(items.append(other), VelException);
}

TEST_F(VelModelTest, FreshIdsPastTheLargestPossibleIdAreTheLowestFree) {
    VelRecord last = items.newRecord();
    last.setId(INT_MAX);
    ASSERT_TRUE(items.append(last));
    items.findByID(1).Delete();
    QList<int> ids;
    for (int i = 0; i < 3; ++i) {
        VelRecord r = items.newRecord();
        ids << r.id();
        EXPECT_TRUE(items.append(r));
    }
    EXPECT_EQ(ids, (QList<int>{1, 3, 4}));
}

// The counter a saved model keeps: one past the largest id seen, deleted records included, and
// set back as the file gives it.
TEST_F(VelModelTest, TheNextIdCountsDeletedRecordsAndIsSetAsASavedModelGivesIt) {
    VelRecord three = items.newRecord();
    ASSERT_TRUE(items.append(three));
    three.Delete();
    EXPECT_EQ(items.nextId(), 4);
    auto refusal = [&](qint64 next) {
        try {
            items.setNextId(next);
        } catch (const VelException& e) {
            return e.message();
        }
        return QStringLiteral("set");
    };
    EXPECT_EQ(refusal(2).toStdString(),
              "table FBFX:BQItem: the next id 2 is not past id 2 of a record it holds");
    EXPECT_EQ(refusal(0).toStdString(),
              "table FBFX:BQItem: the next id must be from 1 to 2147483648, not 0");
    model.beginUpdate();
    EXPECT_EQ(refusal(10), "set");
    EXPECT_EQ(items.newRecord().id(), 10);
    model.cancelUpdate();
    EXPECT_EQ(items.nextId(), 4);
    items.setNextId(3);  // below a deleted record's id: the saved counter is what counts
    EXPECT_EQ(items.newRecord().id(), 3);
}

TEST_F(VelModelTest, AppendFromCopiesRecordsOfOtherTables) {
    VelTable copies = db.addTable(itemTable(QStringLiteral("CSXM:MeasureItem")));
    VelRecordList list;
    list.add(items[0]);
    list.add(copies.newRecord());
    copies.appendFrom(list);
    EXPECT_EQ(copies.recordCount(), 2);
    EXPECT_EQ(copies[0].asString(QStringLiteral("Code")), "A");
    EXPECT_EQ(items.recordCount(), 2);
}

TEST(VelEngineTest, InitEngineSetsTheDepthOfModelsMadeAfterwards) {
    const int before = velDefaultMaxEventDepth();
    EXPECT_EQ(vel::initEngine(QStringLiteral("Unknown=1; MaxEventDepth = 77")), "MaxEventDepth=77");
    EXPECT_EQ(VelModel::create().maxEventDepth(), 77);
    vel::initEngine(QStringLiteral("MaxEventDepth=%1").arg(before));
}

// Caches of look-ups are keyed by the schema generation: it must change with every table or
// database added, and with nothing else; no two models share one; a table reads its model's.
TEST_F(VelModelTest, TheSchemaGenerationChangesWithTheStructureAlone) {
    struct Step {
        const char* what;
        std::function<void()> act;
        bool changes;
    };
    AfterUpdate quiet(trace, QStringLiteral("quiet"));
    int made = 0;
    const Step steps[] = {
        {"a write", [&] { items[0].setAsFloat(QStringLiteral("Quantity"), 7); }, false},
        {"an insert", [&] { addRecord(items, 9, QStringLiteral("C")); }, false},
        {"a binding", [&] { bindAfter(quiet, QStringLiteral("Quantity")); }, false},
        {"a batch", [&] { model.beginUpdate(), model.endUpdate(); }, false},
        {"a table", [&] { db.addTable(itemTable(QStringLiteral("T%1").arg(++made))); }, true},
        {"a database", [&] { model.addDatabase(QStringLiteral("Other")); }, true},
        {"a refused table", [&] { EXPECT_THROW(db.addTable(itemTable()), VelException); }, false},
    };
    QStringList seen;
    for (const Step& step : steps) {
        const qint64 before = model.schemaGeneration();
        step.act();
        const qint64 after = model.schemaGeneration();
        EXPECT_EQ(after != before, step.changes) << step.what;
        EXPECT_EQ(items.schemaGeneration(), after) << step.what;
        EXPECT_FALSE(seen.contains(QString::number(after)) && after != before) << step.what;
        seen << QString::number(after);
    }
    VelModel other = VelModel::create();
    VelTable otherTable = other.addDatabase(QStringLiteral("BusinessDB")).addTable(itemTable());
    EXPECT_NE(other.schemaGeneration(), model.schemaGeneration());
    other = VelModel();
    EXPECT_EQ(otherTable.schemaGeneration(), 0);
    EXPECT_EQ(VelModel().schemaGeneration(), 0);
    EXPECT_EQ(VelTable().schemaGeneration(), 0);
}

// A handler may let go of the last handle of the model while its edit runs: the edit holds the
// model until its cascade ends, the delayed call included, and then it is gone.
TEST(VelLifetimeTest, AHandlerThatDropsTheLastModelHandleLetsItsEditEnd) {
    Trace trace;
    auto model = std::make_unique<VelModel>(VelModel::create());
    VelTable table = model->addDatabase(QStringLiteral("BusinessDB")).addTable(itemTable());
    VelRecord record = addRecord(table, 1, QStringLiteral("A"));
    AfterUpdate drop(trace, QStringLiteral("drop"), [&](const VelField&) { model.reset(); });
    AfterUpdate after(trace, QStringLiteral("after"), [&](const VelField& field) {
        field.record().setAsInteger(QStringLiteral("Count"), 5);
    });
    AfterUpdate delayed(trace, QStringLiteral("delayed"));
    for (AfterUpdate* handler : {&drop, &after})
        model->bindAfterUpdate(QStringLiteral("BusinessDB"), table.fullName(),
                               QStringLiteral("Quantity"), handler, QString(), false);
    model->bindAfterUpdate(QStringLiteral("BusinessDB"), table.fullName(), QStringLiteral("Count"),
                           &delayed, QString(), true);
    EXPECT_TRUE(record.setAsFloat(QStringLiteral("Quantity"), 3));
    EXPECT_EQ(trace.join(QLatin1Char('\n')),
              "drop:after 1.Quantity=3\nafter:after 1.Quantity=3\ndelayed:after 1.Count=5");
    EXPECT_TRUE(table.model().isEmpty());
}

TEST(VelLifetimeTest, RecordsAndTablesStayReadableAfterTheModelIsGone) {
    VelRecord kept;
    VelTable table;
    {
        VelModel model = VelModel::create();
        table = model.addDatabase(QStringLiteral("BusinessDB")).addTable(itemTable());
        kept = addRecord(table, 1, QStringLiteral("A"));
    }
    EXPECT_TRUE(table.model().isEmpty());
    EXPECT_EQ(kept.asString(QStringLiteral("Code")), "A");
    EXPECT_TRUE(kept.setAsString(QStringLiteral("Code"), QStringLiteral("B")));
    EXPECT_EQ(table.recordCount(), 0);
}

}  // namespace
