// Structure and lookups: names, typed access, conversions, expression fields, number indexes,
// property tables, ids and lifetimes.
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

// Checks how tables, records and fields are named, found, read, written and indexed, and what
// handles answer once their model is gone. Tests on the fixture share its table items in
// BusinessDB, which starts with the records of id 1 and 2; expected numbers rest on that content,
// such as the first record's Quantity of 1. Extra tables are added through db, and handlers log
// their calls to trace so that a test can compare order and count. The engine and lifetime tests
// build models of their own, because they alter a default or must let go of the last model handle.
class VelModelTest : public ModelFixture {};

// A table answers to its full name or its bare name, whatever the letter case. A right name behind
// another prefix, as in CSXM:BQItem, is not its own.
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
    // Without a colon in the declared name the namespace is empty, and the full name is the bare
    // name with no leading colon.
    VelTable plain =
        db.addTable(VelTableDef{QStringLiteral("Option"), {VelFieldDef{QStringLiteral("X")}}});
    EXPECT_EQ(plain.nameSpace(), "");
    EXPECT_EQ(plain.fullName(), "Option");
    // Both the database and the table name are given in lower case here, so the look-up has to
    // ignore case in each part.
    EXPECT_EQ(model.findTable(QStringLiteral("businessdb"), QStringLiteral("option")), plain);
    EXPECT_EQ(model[0].tables().find(QStringLiteral("FBFX:BQItem")), items);
    // The fixture has one database, so index 1 is past the end: the answer is an empty handle, not
    // an exception. A missing table name below behaves the same way.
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
    // The fixture's table goes in as well, so that a plain ASCII name with a namespace is compared
    // beside the special letters.
    std::vector<VelTable> tables{items};
    for (const QString& name : names)
        tables.push_back(db.addTable(VelTableDef{name, {VelFieldDef{QStringLiteral("X")}}}));
    // Disagreements are gathered rather than asserted one at a time, so a failure prints the table
    // and text of each wrong pair.
    QStringList differ;
    for (const VelTable& table : tables) {
        for (const QString& text : texts) {
            // The reference answer is worked out by Qt instead of being listed by hand. The bare
            // name counts only for a text without a colon, so X:BQItem has to equal the full name
            // and fails.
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
    // Besides the duplicate and the empty name: T1 has two field names that differ only in case,
    // T2 a calculated field without a formula, T3 a vfkTable field with nothing but name, type and
    // kind, and T4 an index on a field B that the table does not declare.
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
    // The table name is added to the failure text because the loop would otherwise not tell which
    // declaration was accepted.
    for (const VelTableDef& def : bad)
        EXPECT_THROW(db.addTable(def), VelException) << def.name.toStdString();
}

TEST_F(VelModelTest, TypedAccessByAMissingFieldThrowsNamingTableAndField) {
    VelRecord r = items[0];
    // Looking a field up is the way to ask whether it exists: it gives an empty field, where typed
    // access by the same name throws.
    EXPECT_TRUE(r.findField(QStringLiteral("Nope")).isEmpty());
    try {
        r.asFloat(QStringLiteral("Nope"));
        FAIL();
    } catch (const VelException& e) {
        // The exact text is compared, since the message has to lead a caller to the misspelt name.
        EXPECT_EQ(e.message(), "table FBFX:BQItem has no field Nope");
    }
    EXPECT_THROW(r.setAsString(QStringLiteral("Nope"), QStringLiteral("x")), VelException);
    EXPECT_THROW(r.setAsFloat(QStringLiteral("Double"), 1), VelException);  // calculated
    // The field exists and can be written, but abc is no number; the write throws instead of
    // storing null or 0.
    EXPECT_THROW(r.setAsString(QStringLiteral("Quantity"), QStringLiteral("abc")), VelException);
    // An empty record handle is treated differently from a missing field: reads give the type's
    // zero value and writes return false, without an exception.
    VelRecord empty;
    EXPECT_EQ(empty.asFloat(QStringLiteral("Nope")), 0);
    EXPECT_FALSE(empty.setAsString(QStringLiteral("Nope"), QStringLiteral("x")));
}

TEST_F(VelModelTest, ReadsConvertBetweenTypes) {
    // Each row stores one value and reads it back in four types. Halves round away from zero, so
    // 2.5 gives 3 and 12.5 gives 13. Text in Code converts by its own rules: "12.5" is false as a
    // Boolean though the number 2.5 is true, and "true" is 0 as a number.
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
        // Values go in untyped, so the field's type decides what is kept: " 4 " written to the
        // number field Quantity reads back as "4" without its blanks.
        r.setValue(f, c.stored);
        EXPECT_EQ(r.asBoolean(f), c.asBool);
        EXPECT_EQ(r.asInteger(f), c.asInt);
        EXPECT_DOUBLE_EQ(r.asFloat(f), c.asFloat);
        EXPECT_EQ(r.asString(f), QLatin1String(c.asText));
        // Null reads as false, 0 and empty text, so isNull is what tells it from a stored 0 or
        // false.
        EXPECT_EQ(r.isNull(f), !c.stored.isValid());
    }
}

TEST_F(VelModelTest, NumbersAnIntegerCannotHoldAreRefusedOnWriteAndSaturateOnRead) {
    VelRecord r = items[0];
    // A known value goes in first, so that the loop can show that a refused write leaves the old
    // one in place.
    r.setAsInteger(QStringLiteral("Count"), 5);
    // -9.3e18 lies just beyond the lowest 64-bit integer, about -9.22e18. Numbers and texts are
    // both tried because either may carry a value out of range.
    for (const QVariant& big :
         {QVariant(1e30), QVariant(QStringLiteral("1e30")), QVariant(-9.3e18),
          QVariant(std::numeric_limits<double>::infinity()), QVariant(QStringLiteral("nan"))}) {
        EXPECT_THROW(r.setValue(QStringLiteral("Count"), big), VelException)
            << big.toString().toStdString();
        EXPECT_EQ(r.asInteger(QStringLiteral("Count")), 5);
    }
    // Still inside the 64-bit range, whose top is about 9.22e18, so it is stored even though
    // asInteger could not return it whole.
    EXPECT_TRUE(r.setValue(QStringLiteral("Count"), 9.2e18));
    EXPECT_EQ(r.asInt64(QStringLiteral("Count")), qint64(9200000000000000000));
    // Quantity is a Float field and takes these numbers, so the limit applies on reading: the
    // result stops at the end of the type asked for. 3e9 is cut to INT_MAX as an int but comes
    // back whole as a qint64.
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
    // Quantity is 1 in this record, so 1*3+1 gives 4.
    EXPECT_EQ(r.asFloat(QStringLiteral("QuantityExpr")), 4);
    EXPECT_EQ(r.expression(QStringLiteral("QuantityExpr")), "Quantity*3+1");
    r.setExpression(QStringLiteral("QuantityExpr"),
                    QStringLiteral("2*QDL"));  // QDL is no field here
    // A field expression that cannot be evaluated does not throw. The value becomes null and the
    // text stays, so the user's input is not lost.
    EXPECT_TRUE(r.isNull(QStringLiteral("QuantityExpr")));
    EXPECT_EQ(r.expression(QStringLiteral("QuantityExpr")), "2*QDL");
    // The two ways of clearing differ: setDataIsNull leaves the expression standing, while
    // setIsNull removes it together with the value.
    r.setDataIsNull(QStringLiteral("QuantityExpr"));
    EXPECT_EQ(r.expression(QStringLiteral("QuantityExpr")), "2*QDL");
    r.setIsNull(QStringLiteral("QuantityExpr"));
    EXPECT_EQ(r.expression(QStringLiteral("QuantityExpr")), "");
    r.setAsFloat(QStringLiteral("QuantityExpr"), 2.5);  // a plain value is its own expression
    EXPECT_EQ(r.expression(QStringLiteral("QuantityExpr")), "2.5");

    r.setAsFloat(QStringLiteral("Quantity"), 2.25);
    // The calculated field follows Quantity without a call to recompute it: 2.25 gives 4.5.
    EXPECT_EQ(r.asFloat(QStringLiteral("Double")), 4.5);
    // Double is 4.5 here, so the argument is 4.5*10000/1.8 = 25000, which the function spells out
    // as a Chinese money amount.
    EXPECT_EQ(r.evalExpr(QStringLiteral("RMBNum(Double*10000/1.8)")).asString(), "贰万伍仟元整");
    // Unlike an expression stored in a field, a direct evalExpr reports an unknown name by
    // throwing, and the type is UlmException, not VelException.
    EXPECT_THROW(r.evalExpr(QStringLiteral("Unknown+1")), UlmException);
}

// Infinity was stored, then shown and saved as null: the model in memory and the one written
// out differed.
TEST_F(VelModelTest, NonFiniteNumbersAreRefusedLikeValuesThatDoNotConvert) {
    // Handlers of both kinds sit on the fields under test, so a write refused too late would show
    // up as a line in the trace.
    AfterUpdate after(trace, QStringLiteral("after"));
    BeforeUpdate before(trace, QStringLiteral("before"));
    for (const char* f : {"Code", "Quantity", "QuantityExpr", "Count", "Locked"}) {
        bindAfter(after, QLatin1String(f));
        bindBefore(before, QLatin1String(f));
    }
    const double inf = std::numeric_limits<double>::infinity();
    // The messages are compared as prefixes, so the shorter rows leave out the field name. A
    // number that is not finite gets its own wording, while the texts "inf" and "nan" are quoted
    // and reported as not fitting the field.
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
    // A dump of the whole table is kept to prove that none of the refused writes changed a record.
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
    // The largest double is about 1.8e308, so 1e308*10 overflows. Writing infinity as a value
    // throws, but as the result of an expression it gives null and the text is kept.
    EXPECT_TRUE(r.isNull(QStringLiteral("QuantityExpr")));
    EXPECT_EQ(r.expression(QStringLiteral("QuantityExpr")), "1e308*10");
    r.setExpression(QStringLiteral("Quantity"), QStringLiteral("0^-1"));
    EXPECT_TRUE(r.isNull(QStringLiteral("Quantity")));
    // 1e308 is finite and therefore accepted; it is twice that, the value of Double, which no
    // longer fits.
    r.setAsFloat(QStringLiteral("Quantity"), 1e308);
    EXPECT_TRUE(r.isNull(QStringLiteral("Double")));  // a formula's infinity reads as null
}

// The quantity details of a bill item are summed as one chain of terms: 600 rows gave null.
TEST_F(VelModelTest, AnExpressionOfSixHundredTermsEvaluates) {
    QStringList terms;
    // Brackets make each number a term of its own in the long sum.
    for (int i = 1; i <= 600; ++i) terms << QStringLiteral("(%1)").arg(i);
    VelRecord r = items[0];
    r.setExpression(QStringLiteral("QuantityExpr"), terms.join(QLatin1Char('+')));
    // The sum of 1 to 600 is 600*601/2 = 180300.
    EXPECT_EQ(r.asFloat(QStringLiteral("QuantityExpr")), 180300);
}

TEST_F(VelModelTest, AssignCopiesValueAndExpression) {
    VelRecord a = items[0], b = items[1];
    a.setExpression(QStringLiteral("QuantityExpr"), QStringLiteral("1+2"));
    // Assigning between fields carries the expression text along with the value, so the target
    // shows 1+2 as well as 3.
    b.fieldByName(QStringLiteral("QuantityExpr"))
        .assign(a.fieldByName(QStringLiteral("QuantityExpr")));
    EXPECT_EQ(b.expression(QStringLiteral("QuantityExpr")), "1+2");
    EXPECT_EQ(b.asFloat(QStringLiteral("QuantityExpr")), 3);
    // The fields may differ in type: the number 1 arrives in the text field as "1".
    b.fieldByName(QStringLiteral("Code")).assign(a.fieldByName(QStringLiteral("Quantity")));
    EXPECT_EQ(b.asString(QStringLiteral("Code")), "1");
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
    // The index handle is taken while the table is still empty and used to the end, so it has to
    // follow later inserts, rewrites and deletes.
    const VelIndexFile byKey = keyed.indexFiles().find(QStringLiteral("ByKey"));
    // Expected strings follow this order. It puts 0 beside -0.0 and 2 beside 2.5, and includes the
    // largest 32-bit integer and 2 to the power 32. 6000 comes last because the first round leaves
    // it out.
    const std::vector<double> keys{0,    -0.0, 1,       2,          2.5,          7,     -3,
                                   1500, 5000, 3000000, 2147483647, 4294967296.0, 1e300, 6000};
    // Ids are given in order of insertion, so the key at position i gets id i+1, which is how the
    // expected strings can be read.
    int nextId = 1;
    auto add = [&](double key) {
        VelRecord r = keyed.newRecord();
        r.setId(nextId++);
        r.setAsFloat(QStringLiteral("Key"), key);
        EXPECT_TRUE(keyed.append(r));
        return r;
    };
    // Writes each key as key:ids/first, with the ids from the index and the first record from
    // locate, so both look-ups are checked at once. A key held by no record shows as ":/0", since
    // an empty record has id 0. Large keys appear rounded to six digits.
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
    // The fillers take ids 14 to 2513, so the records for 6000 and the second 1500 below get 2514
    // and 2515.
    for (int i = 0; i < 2500; ++i) add(100000 + i);
    add(6000);
    // A second record under a key that was there before the growth: both 8 and 2515 must be found,
    // which fails if the older one was left behind in the hash.
    add(1500);
    EXPECT_EQ(render(),
              "0:1,2/1 0:1,2/1 1:3/3 2:4/4 2.5:5/5 7:6/6 -3:7/7 1500:8,2515/8 5000:9/9 "
              "3e+06:10/10 2.14748e+09:11/11 4.29497e+09:12/12 1e+300:13/13 6000:2514/2514");
    // Rewrites and deletes leave no record behind in the bucket it left.
    keyed.findByID(1).setAsFloat(QStringLiteral("Key"), 2.5);
    // The record leaves the bucket of 1500, where 2515 remains, and joins 6 under key 7.
    keyed.findByID(8).setAsFloat(QStringLiteral("Key"), 7);
    keyed.findByID(5).Delete();
    // A null key matches none of the numbers looked up, so 3000000 finds nothing although the
    // record still exists.
    keyed.findByID(10).setIsNull(QStringLiteral("Key"));
    keyed.findByID(13).setAsFloat(QStringLiteral("Key"), 5000);
    keyed.findByID(3).Delete();
    EXPECT_EQ(render(),
              "0:2/2 0:2/2 1:/0 2:4/4 2.5:1/1 7:6,8/6 -3:7/7 1500:2515/2515 5000:9,13/9 "
              "3e+06:/0 2.14748e+09:11/11 4.29497e+09:12/12 1e+300:/0 6000:2514/2514");
}

TEST_F(VelModelTest, PropertyTablesReadTheFirstRecordAndToleratePartialModels) {
    // The table starts without records, which allows the stages to be tried in turn: no table, a
    // table with no record, and a table with one.
    VelTable options = db.addTable(
        VelTableDef{QStringLiteral("Option"),
                    {VelFieldDef{QStringLiteral("EstiType"), VelDataType::Integer},
                     VelFieldDef{QStringLiteral("NoSyncProjectInfo"), VelDataType::Boolean}}});
    VelPropTable none(model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Absent")));
    VelPropTable empty(options);
    EXPECT_TRUE(none.isEmpty());
    // The field is declared, but with no first record there is no value to hand out, so the
    // look-up gives an empty field.
    EXPECT_TRUE(empty.findField(QStringLiteral("EstiType")).isEmpty());
    empty.setAsInteger(QStringLiteral("EstiType"), 3);  // no record: nothing to write
    EXPECT_EQ(options.recordCount(), 0);
    options.append(options.newRecord());
    VelPropTable props(options);
    props.setAsInteger(QStringLiteral("EstiType"), 2);
    // Writing to an undeclared field is passed over here and reads back as false, where a
    // VelRecord would throw.
    props.setAsBoolean(QStringLiteral("Missing"), true);
    EXPECT_EQ(props.asInteger(QStringLiteral("EstiType")), 2);
    EXPECT_FALSE(props.asBoolean(QStringLiteral("NoSyncProjectInfo")));
    EXPECT_FALSE(props.asBoolean(QStringLiteral("Missing")));
}

TEST_F(VelModelTest, IdsAreFreshUniqueAndFixedOnceInATable) {
    VelRecord r = items.newRecord();
    // Ids 1 and 2 are taken by the fixture's records, so a fresh one has to lie above them.
    EXPECT_GT(r.id(), 2);
    VelRecord dup = items.newRecord();
    // A record outside the table may be given an id already in use; the clash is found when it is
    // appended.
    dup.setId(1);
    EXPECT_THROW(items.append(dup), VelException);
    EXPECT_THROW(items[0].setId(5), VelException);
    // Ids start at 1, and 0 is what an empty record reports, so it is refused even for a record
    // not yet in a table.
    EXPECT_THROW(r.setId(0), VelException);
    // A deleted record that took another's id would come back beside it when the delete is
    // undone.
    model.beginUpdate();
    VelRecord gone = items.findByID(2);
    gone.Delete();
    EXPECT_THROW(gone.setId(1), VelException);
    model.cancelUpdate();
    // Cancelling the batch brings back the very same record, so handles taken before the delete
    // remain good.
    EXPECT_EQ(items.findByID(2), gone);
    EXPECT_EQ(items.findByID(1).recNo(), 0);
    // This table is declared with the same fields under another name, and still its record is
    // refused: a record can be appended only to the table that made it.
    VelRecord other = db.addTable(itemTable(QStringLiteral("CSXM:MeasureItem"))).newRecord();
    EXPECT_THROW(items.append(other), VelException);
}

TEST_F(VelModelTest, FreshIdsPastTheLargestPossibleIdAreTheLowestFree) {
    VelRecord last = items.newRecord();
    // With the largest int taken there is no higher id to give, which forces the search for gaps.
    last.setId(INT_MAX);
    ASSERT_TRUE(items.append(last));
    // Frees id 1, so the table holds 2 and INT_MAX, and the lowest free ids are 1, 3 and 4.
    items.findByID(1).Delete();
    QList<int> ids;
    for (int i = 0; i < 3; ++i) {
        VelRecord r = items.newRecord();
        ids << r.id();
        // The record has to be appended inside the loop, so that its id counts as taken in the
        // next round.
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
    // Deleting record 3 does not lower the counter, so its id is not handed out again.
    EXPECT_EQ(items.nextId(), 4);
    // Turns the outcome into text, either the refusal's message or "set", so that each case is a
    // single comparison.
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
    // The upper bound is one past the largest int, since the counter may stand just behind a
    // record with id INT_MAX. This is why it is passed as qint64.
    EXPECT_EQ(refusal(0).toStdString(),
              "table FBFX:BQItem: the next id must be from 1 to 2147483648, not 0");
    // The counter belongs to the batch: it is set to 10 and used once, and the cancel puts it back
    // to 4.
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
    // The list mixes a record of another table with one that copies made itself; both have to end
    // up in copies.
    VelRecordList list;
    list.add(items[0]);
    list.add(copies.newRecord());
    copies.appendFrom(list);
    EXPECT_EQ(copies.recordCount(), 2);
    EXPECT_EQ(copies[0].asString(QStringLiteral("Code")), "A");
    // The source table still has its two records, so the foreign one was copied and not moved.
    EXPECT_EQ(items.recordCount(), 2);
}

TEST(VelEngineTest, InitEngineSetsTheDepthOfModelsMadeAfterwards) {
    // The default applies to models created later, so it is saved here and put back at the end to
    // keep other tests from running with a depth of 77.
    const int before = velDefaultMaxEventDepth();
    // The answer lists the settings that were taken, in a tidy form: the unknown name is dropped
    // and the blanks around the equals sign are gone.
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
    // The steps run in this order on one model, so each starts from what the earlier ones left.
    // The refused table repeats the name of the fixture's table and must not alter the generation
    // by its failed attempt.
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
        // A changed number must also be one not seen before; returning to an old value would make
        // a stale cache entry look valid again.
        EXPECT_FALSE(seen.contains(QString::number(after)) && after != before) << step.what;
        seen << QString::number(after);
    }
    VelModel other = VelModel::create();
    VelTable otherTable = other.addDatabase(QStringLiteral("BusinessDB")).addTable(itemTable());
    // The other model has a database and table of the same names, so equal structure alone must
    // not give equal numbers.
    EXPECT_NE(other.schemaGeneration(), model.schemaGeneration());
    // Drops the only handle of that model. The table handle does not keep it alive and now reports
    // 0, as empty handles do.
    other = VelModel();
    EXPECT_EQ(otherTable.schemaGeneration(), 0);
    EXPECT_EQ(VelModel().schemaGeneration(), 0);
    EXPECT_EQ(VelTable().schemaGeneration(), 0);
}

// A handler may let go of the last handle of the model while its edit runs: the edit holds the
// model until its cascade ends, the delayed call included, and then it is gone.
TEST(VelLifetimeTest, AHandlerThatDropsTheLastModelHandleLetsItsEditEnd) {
    Trace trace;
    // The model handle is held by pointer so that a handler can destroy it in the middle of the
    // edit.
    auto model = std::make_unique<VelModel>(VelModel::create());
    VelTable table = model->addDatabase(QStringLiteral("BusinessDB")).addTable(itemTable());
    VelRecord record = addRecord(table, 1, QStringLiteral("A"));
    // Bound first, so the last handle is already gone when the next handler runs and writes to
    // Count.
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
    // The edit reports success although the model's handle vanished during it.
    EXPECT_TRUE(record.setAsFloat(QStringLiteral("Quantity"), 3));
    // The write to Count is made by the second handler, and the delayed handler it sets off still
    // gets its call at the end of the cascade.
    EXPECT_EQ(trace.join(QLatin1Char('\n')),
              "drop:after 1.Quantity=3\nafter:after 1.Quantity=3\ndelayed:after 1.Count=5");
    EXPECT_TRUE(table.model().isEmpty());
}

TEST(VelLifetimeTest, RecordsAndTablesStayReadableAfterTheModelIsGone) {
    // Declared outside the block so that both handles outlive the model, which ends with the inner
    // scope.
    VelRecord kept;
    VelTable table;
    {
        VelModel model = VelModel::create();
        table = model.addDatabase(QStringLiteral("BusinessDB")).addTable(itemTable());
        kept = addRecord(table, 1, QStringLiteral("A"));
    }
    EXPECT_TRUE(table.model().isEmpty());
    EXPECT_EQ(kept.asString(QStringLiteral("Code")), "A");
    // The record still holds its own values and can even be written, though no model is left to
    // run handlers.
    EXPECT_TRUE(kept.setAsString(QStringLiteral("Code"), QStringLiteral("B")));
    // The table handle itself can be asked without harm, but it no longer counts any records, not
    // even the one kept here.
    EXPECT_EQ(table.recordCount(), 0);
}

}  // namespace
