// A table read as named values: the fields of its first record.
//
// A property table of an absent table, or of a table without records, is empty: its fields are
// empty, its reads give false, 0 or empty text, and its writes do nothing.
#pragma once

#include "vel/VelRecord.h"
#include "vel/VelTable.h"

class VelPropTable {
  public:
    VelPropTable() = default;
    explicit VelPropTable(const VelTable& table) : table_(table) {}
    bool isEmpty() const { return record().isEmpty(); }

    VelField findField(const QString& name) const;
    bool asBoolean(const QString& name) const;
    int asInteger(const QString& name) const;
    double asFloat(const QString& name) const;
    QString asString(const QString& name) const;
    void setAsBoolean(const QString& name, bool value);
    void setAsInteger(const QString& name, int value);
    void setAsFloat(const QString& name, double value);
    void setAsString(const QString& name, const QString& value);

  private:
    VelRecord record() const { return table_.isEmpty() ? VelRecord() : table_[0]; }
    VelTable table_;
};
