/*
 * Checks how a UlmData value holding null, a boolean, a number or a text reads as the other types,
 * and how it travels to and from QVariant. The first two tests flatten a value into one line
 * through readings() and compare it with an expected line, so a single table row covers the type
 * and four readings at once. The later tests compare values directly, and the round trip check
 * among them relies on the equality that the last test pins down.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QVariant>
#include <limits>

#include "ulm/UlmData.h"

namespace {

// Reaches "?" only for a value outside the four enumerators, so such a type shows up as a mismatch
// in the compared line.
const char* typeName(UlmData::Type type) {
    switch (type) {
        case UlmData::Type::Null:
            return "null";
        case UlmData::Type::Boolean:
            return "boolean";
        case UlmData::Type::Number:
            return "number";
        case UlmData::Type::Text:
            return "text";
    }
    return "?";
}

// Every reading of a value on one line.
std::string readings(const UlmData& data) {
    // The string reading has to go in last: arg() replaces the lowest numbered marker still
    // present, so a text containing something like %1 would be altered by a later call. Seventeen
    // significant digits tell any two doubles apart, which is why 2.4999 is expected as
    // 2.4998999999999998.
    return QStringLiteral("%1 float=%2 int=%3 bool=%4 string=\"%5\"")
        .arg(QLatin1String(typeName(data.type())))
        .arg(data.asFloat(), 0, 'g', 17)
        .arg(data.asInteger())
        .arg(data.asBoolean() ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(data.asString())
        .toStdString();
}

TEST(UlmDataTest, ReadsEveryTypeAsEveryOther) {
    struct Case {
        UlmData data;
        const char* expected;
    };
    // The integer reading rounds halves away from zero (2.5 gives 3, -2.5 gives -3) and stops at
    // the limits of int, so 1e10 gives 2147483647. Numbers other than zero are true, NaN included.
    // Texts follow a different rule: "1" and " TRUE " are true, but "2" is false although it reads
    // as the number 2.
    const Case cases[] = {
        {UlmData(), "null float=0 int=0 bool=false string=\"\""},
        {UlmData::boolean(true), "boolean float=1 int=1 bool=true string=\"true\""},
        {UlmData::boolean(false), "boolean float=0 int=0 bool=false string=\"false\""},
        {UlmData::number(2.5), "number float=2.5 int=3 bool=true string=\"2.5\""},
        {UlmData::number(-2.5), "number float=-2.5 int=-3 bool=true string=\"-2.5\""},
        {UlmData::number(2.4999),
         "number float=2.4998999999999998 int=2 bool=true "
         "string=\"2.4999\""},
        {UlmData::number(0), "number float=0 int=0 bool=false string=\"0\""},
        {UlmData::number(-0.0), "number float=0 int=0 bool=false string=\"0\""},
        {UlmData::number(0.1), "number float=0.10000000000000001 int=0 bool=true string=\"0.1\""},
        {UlmData::number(1e10),
         "number float=10000000000 int=2147483647 bool=true string=\"10000000000\""},
        {UlmData::number(-1e10),
         "number float=-10000000000 int=-2147483648 bool=true string=\"-10000000000\""},
        {UlmData::number(std::numeric_limits<double>::quiet_NaN()),
         "number float=nan int=0 bool=true string=\"0\""},
        {UlmData::text(QStringLiteral(" 12.5 ")),
         "text float=12.5 int=13 bool=false string=\" 12.5 \""},
        {UlmData::text(QStringLiteral("1e3")),
         "text float=1000 int=1000 bool=false string=\"1e3\""},
        {UlmData::text(QStringLiteral("abc")), "text float=0 int=0 bool=false string=\"abc\""},
        {UlmData::text(QStringLiteral("")), "text float=0 int=0 bool=false string=\"\""},
        {UlmData::text(QStringLiteral("1")), "text float=1 int=1 bool=true string=\"1\""},
        {UlmData::text(QStringLiteral(" TRUE ")), "text float=0 int=0 bool=true string=\" TRUE \""},
        {UlmData::text(QStringLiteral("yes")), "text float=0 int=0 bool=false string=\"yes\""},
        {UlmData::text(QStringLiteral("2")), "text float=2 int=2 bool=false string=\"2\""},
        // Spelled infinities and group separators are no numbers.
        {UlmData::text(QStringLiteral("inf")), "text float=0 int=0 bool=false string=\"inf\""},
        {UlmData::text(QStringLiteral("nan")), "text float=0 int=0 bool=false string=\"nan\""},
        {UlmData::text(QStringLiteral("1,000")), "text float=0 int=0 bool=false string=\"1,000\""},
    };
    for (const Case& c : cases) EXPECT_EQ(readings(c.data), c.expected);
}

TEST(UlmDataTest, FromVariantKeepsBooleansMakesNumbersAndTexts) {
    struct Case {
        QVariant variant;
        const char* expected;
    };
    // A null QString turns into null, while an empty one that is not null stays a text. The
    // qlonglong row keeps -5000000000 as a float, but its integer reading stops at -2147483648. A
    // date arrives as its ISO text.
    const Case cases[] = {
        {QVariant(), "null float=0 int=0 bool=false string=\"\""},
        {QVariant(QString()), "null float=0 int=0 bool=false string=\"\""},
        {QVariant(QString("")), "text float=0 int=0 bool=false string=\"\""},
        {QVariant(true), "boolean float=1 int=1 bool=true string=\"true\""},
        {QVariant(42), "number float=42 int=42 bool=true string=\"42\""},
        {QVariant(42u), "number float=42 int=42 bool=true string=\"42\""},
        {QVariant(qlonglong(-5000000000LL)),
         "number float=-5000000000 int=-2147483648 bool=true string=\"-5000000000\""},
        {QVariant(2.5f), "number float=2.5 int=3 bool=true string=\"2.5\""},
        {QVariant(0.25), "number float=0.25 int=0 bool=true string=\"0.25\""},
        // A numeric text stays a text: its type tells "+" to concatenate or not.
        {QVariant(QStringLiteral("7")), "text float=7 int=7 bool=false string=\"7\""},
        {QVariant(QDate(2024, 1, 2)), "text float=0 int=0 bool=false string=\"2024-01-02\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readings(UlmData::fromVariant(c.variant)), c.expected) << c.variant.typeName();
    }
}

TEST(UlmDataTest, ToVariantGivesTheMatchingQtType) {
    EXPECT_FALSE(UlmData().toVariant().isValid());
    const QVariant flag = UlmData::boolean(true).toVariant();
    EXPECT_EQ(flag.userType(), QMetaType::Bool);
    EXPECT_TRUE(flag.toBool());
    const QVariant amount = UlmData::number(12.5).toVariant();
    EXPECT_EQ(amount.userType(), QMetaType::Double);
    EXPECT_EQ(amount.toDouble(), 12.5);
    const QVariant words = UlmData::text(QStringLiteral("单价")).toVariant();
    EXPECT_EQ(words.userType(), QMetaType::QString);
    EXPECT_EQ(words.toString(), QStringLiteral("单价"));
    // And back: the round trip keeps type and value.
    for (const UlmData& data : {UlmData(), UlmData::boolean(false), UlmData::number(-3.25),
                                UlmData::text(QStringLiteral("x"))}) {
        // Null makes the trip as an invalid QVariant, so this also shows that an invalid variant
        // comes back as null and not as an empty text.
        EXPECT_EQ(UlmData::fromVariant(data.toVariant()), data) << readings(data);
    }
}

TEST(UlmDataTest, EqualityNeedsTheSameTypeAndValue) {
    EXPECT_EQ(UlmData(), UlmData());
    EXPECT_EQ(UlmData::number(1), UlmData::number(1));
    EXPECT_EQ(UlmData::text(QStringLiteral("a")), UlmData::text(QStringLiteral("a")));
    EXPECT_NE(UlmData::number(1), UlmData::number(2));
    // Both sides read as the float 1 here and in the next line; the differing type alone makes
    // them unequal.
    EXPECT_NE(UlmData::number(1), UlmData::text(QStringLiteral("1")));
    EXPECT_NE(UlmData::number(1), UlmData::boolean(true));
    EXPECT_NE(UlmData::number(0), UlmData());
    // A text built from a null QString is still a text, unlike the same string passed through
    // fromVariant(), which becomes null.
    EXPECT_NE(UlmData::text(QString()), UlmData());
    EXPECT_NE(UlmData::text(QStringLiteral("a")), UlmData::text(QStringLiteral("A")));
}

}  // namespace
