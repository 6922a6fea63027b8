// Building test models: the model with its business database, tables, field declarations and
// records.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>
#include <vector>

#include "vel/vel.h"
#include "zorshare/ZorDatabaseNames.h"

namespace zortest {

using Values = std::initializer_list<std::pair<QString, QVariant>>;

// A model with the business database, the one every binding names, holding the tables given in
// order.
inline VelModel makeModel(const std::vector<VelTableDef>& tables = {}) {
    VelModel model = VelModel::create();
    VelDatabase database = model.addDatabase(pdnBusinessDB);
    for (const VelTableDef& def : tables) database.addTable(def);
    return model;
}

// The business database of a model that makeModel built.
inline VelDatabase businessDatabase(const VelModel& model) {
    return model.findDatabase(pdnBusinessDB);
}

// Adds the table to the model's business database.
inline VelTable addTable(const VelModel& model, const VelTableDef& def) {
    return businessDatabase(model).addTable(def);
}

// A field declaration; link names the master table, expr the formula of a calculated field,
// fields the nested fields of a table field.
inline VelFieldDef fieldDef(const QString& name, VelDataType type, int kind = vfkData,
                            const QString& link = QString(), const QString& expr = QString(),
                            std::vector<VelFieldDef> fields = {}) {
    return VelFieldDef(name, type, kind, link, expr, std::move(fields));
}

// Fills a record: an invalid QVariant leaves a field as it is, and a text given for an
// expression field is its expression.
inline void fill(VelRecord& record, Values values) {
    for (const auto& value : values) {
        if (!value.second.isValid()) continue;
        VelField field = record.fieldByName(value.first);
        if (field.fieldKind() == vfkExpression && value.second.userType() == QMetaType::QString) {
            field.setExpression(value.second.toString());
        } else {
            field.setValue(value.second);
        }
    }
}

// Fills a new record of the table with the values and appends it, raising the table's insert
// events. A positive id is given to the record first.
inline VelRecord addRecord(VelTable table, Values values, int id = 0) {
    VelRecord record = table.newRecord();
    if (id > 0) record.setId(id);
    fill(record, values);
    EXPECT_TRUE(table.append(record)) << table.fullName().toStdString();
    return record;
}

}  // namespace zortest
