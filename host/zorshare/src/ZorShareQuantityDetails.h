// What the stand-in's quantity routines share among themselves: the tables that hold quantity
// details, the packed quantity-detail text as rows, and the names that quantity expressions
// use. A host's common-core library offers none of this, so it stays out of the installed
// headers, where a plug-in could come to depend on it: the library's own units and its tests
// include it.
#pragma once

#include <QHash>
#include <QString>
#include <QVector>

#include "vel/VelEngine.h"
#include "vel/VelModel.h"
#include "vel/VelRecord.h"
#include "vel/VelTable.h"

// An item table, its quantity-detail table and the link field of the detail rows.
struct ZorQuantityDetailLink {
    QString itemTable;
    QString detailTable;
    QString linkField;
};

// One row of a packed quantity-detail text.
struct ZorQuantityDetailRow {
    QString expression;
    QString remark;
    bool operator==(const ZorQuantityDetailRow& other) const {
        return expression == other.expression && remark == other.remark;
    }
    bool operator!=(const ZorQuantityDetailRow& other) const { return !(*this == other); }
};

namespace zorshare_detail {

// Table lookups (not journaled): the four item tables, in the order tables are tested.
const QVector<ZorQuantityDetailLink>& quantityDetailLinks();
const ZorQuantityDetailLink* findByItemTable(const VelTable& table);
const ZorQuantityDetailLink* findByDetailTable(const VelTable& table);
// The text of a field that holds an expression: its expression for an expression field, its
// value as text otherwise; empty when the record lacks the field.
QString expressionText(const VelRecord& record, const QString& field);

// The packed text as rows, and rows as packed text. Tabs and line breaks inside a row's
// expression or remark become spaces, and both are trimmed, so that pack and unpack agree.
QVector<ZorQuantityDetailRow> unpackQuantityDetail(const QString& text);
QString packQuantityDetail(const QVector<ZorQuantityDetailRow>& rows);

}  // namespace zorshare_detail

// Where quantity expressions find their names: QDL, GCLMXHJ and the variables, then the
// record's fields. Variables are read from the given model (the record's own when empty) once
// per scope. Every quantity expression is evaluated into its record's Quantity, so reading that
// field is a cycle: resolve throws TeskException (code -1) naming the expression's field and the
// quantity, and evaluate passes it on.
class ZorShareQuantityScope : public VelRecordScope {
  public:
    explicit ZorShareQuantityScope(VelRecord record, VelModel model = VelModel());
    bool resolve(const QString& name, UlmData& value) const override;

    // Evaluates the text on the record with these names. False when the text is blank or does
    // not give a finite number; result is then left as it was.
    static bool evaluate(const VelRecord& record, const QString& text, double& result,
                         const VelModel& model = VelModel());

  private:
    VelModel model_;
    mutable bool variablesRead_ = false;
    mutable QHash<QString, double> variables_;  // by lower-case code
};
