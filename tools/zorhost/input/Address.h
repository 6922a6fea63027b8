// Addresses: how edits, checks, traces and messages name a table, and finding what they name.
//
// A table is named by its full name ("FBFX:BQItem"), or, nested, by its owner record and table
// field ("BidNode[3].PrjInfo": field PrjInfo of record 3 of BidNode; steps may repeat). Names
// that hold "[" or "]" or begin or end with a space cannot be written so, and project files
// refuse them.
#pragma once

#include <QString>
#include <vector>

#include "vel/VelModel.h"
#include "vel/VelRecord.h"
#include "vel/VelTable.h"

namespace zorhost {

struct TableAddress {
    struct Step {
        int id;         // the record of the table reached so far
        QString field;  // its table field
    };
    QString table;
    std::vector<Step> steps;

    bool isEmpty() const { return table.isEmpty(); }
    QString toString() const;
    // Reads "T", "T[I].F", "T[I].F[J].G"; on a malformed text returns an empty address and sets
    // error.
    static TableAddress parse(const QString& text, QString& error);
};

// What keeps a table or field name from being written in an address, or "" for a name that
// can be.
QString addressableNameError(const QString& name);

// A record and a field of a record, after the address of their table: "T[3]", "T[3].Code".
QString recordAddress(const QString& table, int id);
QString fieldAddress(const QString& table, int id, const QString& field);

// The address of a table: its full name, or for a nested table the address of its owner record
// and field ("BidNode[3].PrjInfo").
QString tableAddress(const VelTable& table);

// The table an address names: in the named database, or in the first database that has it;
// then through each [id].field step. Throws RunnerError (an edit's failure) naming what is
// missing.
VelTable resolveTable(const VelModel& model, const QString& database, const TableAddress& address);

// The record of that id in the table; throws RunnerError when there is none.
VelRecord resolveRecord(const VelTable& table, int id);

// The field of that name (letter case ignored) of a record; throws RunnerError naming table and
// field when the table has none.
VelField resolveField(const VelRecord& record, const QString& field);

}  // namespace zorhost
