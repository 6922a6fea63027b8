// Records, fields and record lists.
//
// A record has a positive 32-bit id unique in its table, a position (recNo), a 64-bit tag free
// for triggers, and one value per field with a null state (an expression field also holds its
// expression text). Handles are cheap shared references; any may be empty, and every operation
// on an empty handle is harmless (reads give null, 0, false or empty text; writes do nothing),
// except typed access by a field name that the table lacks, which throws VelException naming
// table and field (findField gives an empty field instead).
//
// Writes: a write to a record that is in a table raises, unless the model's events are paused,
// the before-update event (any handler may refuse it: nothing changes and the setter returns
// false) and, once the value is stored, the after-update event. A write that leaves value, null
// state and expression as they were changes nothing and raises nothing. The flag is passed to
// the events unchanged; user edits pass true, the platform's own recalculation passes false.
// A deleted record stays readable through every handle that holds it; writes to it, or to a
// record not yet in a table, store without events.
//
// Reads convert: null reads as 0, false or empty text; texts read as numbers when they spell
// one (else 0); numbers read as their shortest decimal text; an integer read of a number beyond
// its range gives the nearest end of the range. A write converts to the field's type and throws
// VelException for a value that does not convert, a number an integer field cannot hold
// among them; a number that is not finite (infinity, not-a-number) is refused so for a field of
// any type, and a text that spells one for a number field, so no field ever holds one.
//
// Calculated fields: a read evaluates the formula (null when it does not evaluate). A formula
// that reaches its own field again throws VelException naming that field, and so does a read
// whose formulas nest past the expression engine's budget of frames; within one read a field
// reached along several paths is evaluated once.
#pragma once

#include <QString>
#include <QVariant>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "ulm/UlmData.h"
#include "vel/VelFwd.h"
#include "vel/VelSchema.h"

// A field's stored state: data (invalid QVariant for null) and, for an expression field, the
// expression text.
struct VelFieldValue {
    QVariant data;
    QString expression;
    bool isNull() const { return !data.isValid(); }
    bool operator==(const VelFieldValue& other) const;
    bool operator!=(const VelFieldValue& other) const { return !(*this == other); }
};

class VelRecordList {
  public:
    VelRecordList() = default;
    int count() const { return static_cast<int>(records_.size()); }
    bool isEmpty() const { return records_.empty(); }
    VelRecord operator[](int position) const;  // empty out of range
    void add(const VelRecord& record);
    void reserve(int count) { records_.reserve(static_cast<size_t>(std::max(count, 0))); }
    void clear() { records_.clear(); }

    std::vector<VelRecord>::const_iterator begin() const;
    std::vector<VelRecord>::const_iterator end() const;

  private:
    std::vector<VelRecord> records_;
};

class VelRecord {
  public:
    VelRecord() = default;
    explicit VelRecord(IVelRecord* raw);  // the handler bases wrap raw records with this
    bool isEmpty() const { return impl_ == nullptr; }
    explicit operator bool() const { return impl_ != nullptr; }
    bool operator==(const VelRecord& other) const { return impl_ == other.impl_; }
    bool operator!=(const VelRecord& other) const { return impl_ != other.impl_; }

    VelTable table() const;  // the table it belongs or belonged to (also after delete)
    int id() const;          // 0 for an empty handle
    // Sets the id of a record that has not been in a table (a deleted one keeps its id); throws
    // VelException otherwise or when the id is not positive.
    void setId(int id);
    int recNo() const;  // position in its table, -1 when not in one
    bool isInTable() const;
    bool isDeleted() const;
    qint64 tag() const;
    void setTag(qint64 value);
    // table().doCommandMode(), making no handles.
    int doCommandMode() const;

    VelField findField(const QString& name) const;    // empty when the table lacks it
    VelField fieldByName(const QString& name) const;  // throws when the table lacks it
    int fieldCount() const;
    VelField field(int index) const;

    bool asBoolean(const QString& field) const;
    int asInteger(const QString& field) const;
    qint64 asInt64(const QString& field) const;
    double asFloat(const QString& field) const;
    QString asString(const QString& field) const;
    QVariant asVariant(const QString& field) const;  // invalid for null

    bool setAsBoolean(const QString& field, bool value, bool flag = true);
    bool setAsInteger(const QString& field, qint64 value, bool flag = true);
    bool setAsFloat(const QString& field, double value, bool flag = true);
    bool setAsString(const QString& field, const QString& value, bool flag = true);
    bool setValue(const QString& field, const QVariant& value, bool flag = true);

    bool isNull(const QString& field) const;
    bool setIsNull(const QString& field, bool isNull = true, bool flag = true);
    // The data alone: an expression field keeps its expression text.
    bool dataIsNull(const QString& field) const;
    bool setDataIsNull(const QString& field, bool isNull = true, bool flag = true);
    QString expression(const QString& field) const;
    // Sets the expression text and the value it evaluates to on the record's other values (null
    // when it does not evaluate). An expression field's text that reaches the field's own value
    // (directly or through calculated fields) is a cycle: throws VelException "expression field
    // T.F depends on itself: its expression reaches it again", and nothing is written. On a
    // field that is not an expression field, stores the evaluated value.
    bool setExpression(const QString& field, const QString& text, bool flag = true);
    // Sets several fields (name, text) as setExpression does each, but every text is evaluated
    // first, each after the others it reads among them (directly or through calculated
    // fields), so that the order given does not matter; then they are written in that order.
    // Texts that reach one another in a circle are a cycle: VelException naming the field
    // reached again, and nothing is written.
    void setExpressions(const std::vector<std::pair<QString, QString>>& texts, bool flag = true);

    // The self-link (text; "PID" when empty) is null or names no record of its master table
    // (of this record's own table when the field declares no master).
    bool isRoot(const QString& linkField = QString()) const;
    // The nested table of a table field.
    VelTable asTable(const QString& field) const;
    // The master record that the link field names, or empty.
    VelRecord masterRecord(const QString& linkField) const;
    // The records of the named table (full name, or a name without namespace taken in this
    // record's namespace first and else as it is; in this record's database) whose link field
    // holds this record's id,
    // in table order. The link "~F" names field F; an empty link means the first field of that
    // table that links to this record's table. The flag is accepted for the host's interface;
    // the direct detail records are given whatever it is.
    VelRecordList detailRecords(const QString& table, const QString& link = QString(),
                                bool flag = true) const;
    // Evaluates the expression with this record's fields as names; throws UlmException.
    UlmData evalExpr(const QString& text) const;
    // Removes the record from its table (raising after-delete). Nothing for a record in none.
    void Delete();

  private:
    friend class vel_detail::Access;
    explicit VelRecord(std::shared_ptr<vel_detail::RecordImpl> impl) : impl_(std::move(impl)) {}
    vel_detail::RecordImpl* impl() const { return impl_.get(); }
    const std::shared_ptr<vel_detail::RecordImpl>& sharedImpl() const { return impl_; }
    std::shared_ptr<vel_detail::RecordImpl> impl_;
};

class VelField {
  public:
    VelField() = default;
    explicit VelField(IVelField* raw);  // the handler bases wrap raw fields with this
    VelField(VelRecord record, int index);
    bool isEmpty() const { return record_.isEmpty() || index_ < 0; }
    explicit operator bool() const { return !isEmpty(); }
    // True for an empty handle: there is no field to read or write.
    bool isInvalid() const { return isEmpty(); }

    VelRecord record() const { return record_; }
    int doCommandMode() const;  // record().doCommandMode(), making no handles
    int index() const { return index_; }
    QString fieldName() const;
    int fieldKind() const;  // 0 for an empty handle
    VelDataType dataType() const;
    VelFieldSchema schema() const;
    VelRecord masterRecord() const;  // the record a link field points to, or empty
    VelTable asTable() const;        // the nested table of a table field

    bool isNull() const;
    bool dataIsNull() const;
    bool asBoolean() const;
    int asInteger() const;
    qint64 asInt64() const;
    double asFloat() const;
    QString asString() const;
    QVariant asVariant() const;
    QString expression() const;
    VelFieldValue value() const;

    bool setAsBoolean(bool value, bool flag = true);
    bool setAsInteger(qint64 value, bool flag = true);
    bool setAsFloat(double value, bool flag = true);
    bool setAsString(const QString& value, bool flag = true);
    bool setValue(const QVariant& value, bool flag = true);
    bool setIsNull(bool isNull = true, bool flag = true);
    bool setDataIsNull(bool isNull = true, bool flag = true);
    bool setExpression(const QString& text, bool flag = true);
    // Sets the stored state as given, as a saved model gives it back: the data and, for an
    // expression field, its text, which is not evaluated again. Converts and raises events as
    // any write.
    bool restore(const VelFieldValue& value, bool flag = true);
    // Takes the other field's value (and expression); raises the usual events.
    bool assign(const VelField& other, bool flag = true);

  private:
    VelRecord record_;
    int index_ = -1;
};
