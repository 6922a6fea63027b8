// A value of the expression engine: null, boolean, number or text.
//
// Conversions never throw: null reads as 0, false or empty text; a text reads as the number
// it spells (surrounding spaces ignored), or 0; a number reads as its shortest decimal text; a
// boolean reads as 1 or 0 and as the text "true" or "false".
#pragma once

#include <QString>
#include <QVariant>

class UlmData {
  public:
    enum class Type { Null, Boolean, Number, Text };

    UlmData() = default;  // null
    static UlmData number(double value);
    static UlmData boolean(bool value);
    static UlmData text(const QString& value);
    // Null for an invalid or null variant; bool, integral and floating types become numbers
    // (bool stays boolean); anything else becomes its text.
    static UlmData fromVariant(const QVariant& value);

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isText() const { return type_ == Type::Text; }
    bool isBoolean() const { return type_ == Type::Boolean; }

    double asFloat() const;
    int asInteger() const;   // rounded half away from zero
    bool asBoolean() const;  // numbers: non-zero; texts: "true"/"1" (letter case ignored)
    QString asString() const;
    QVariant toVariant() const;  // invalid QVariant for null

    // Same type and same value: number(1) differs from text("1").
    bool operator==(const UlmData& other) const;
    bool operator!=(const UlmData& other) const { return !(*this == other); }

  private:
    Type type_ = Type::Null;
    double number_ = 0;
    QString text_;
};
