// The streaming reading of a project text: records go straight from the text into the model,
// with no JSON tree of them at any time.
//
// The reader takes the text as it stands only when nothing in it is wrong or unusual: a fault
// of any kind (bad JSON, a key given twice, a schema or a value the runner refuses, a number
// the document reader reads otherwise, a byte-order mark, nesting past 1000) makes it give up,
// and the caller reads the text through its document instead, whose messages are the runner's.
// So it never reports a fault itself, and a text it takes gives the model the document reading
// gives.
//
// Costs: two passes over the text. The first checks all of it, keeps its schema (everything
// but the records) as a small document, and the records' ids; the second, one per table, fills
// the records. A table's nested records are read again once their own ids are known.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "vel/VelTable.h"

namespace zorhost {

class ProjectStream {
  public:
    // Checks the whole text and reads its schema; nothing when the text is not one the reader
    // takes. The text must outlive the reading of the records.
    static std::optional<ProjectStream> scan(const QByteArray& text);

    // The project object without its records: every table's "records" is an empty array.
    const QJsonValue& schema() const { return schema_; }

    // Appends to table the records that the text gives for table number tableIndex of
    // database number database, in the order of the file (nothing when it gives none). False
    // when a record is one the reader does not take; the table is then half filled.
    bool readRecords(const VelTable& table, int database, int tableIndex) const;

  private:
    struct Records {
        size_t offset = 0;     // of the array's '['
        std::vector<int> ids;  // per record its "$id", 0 for none
    };
    explicit ProjectStream(const QByteArray& text) : text_(&text) {}
    const QByteArray* text_;
    QJsonValue schema_;
    std::map<std::pair<int, int>, Records> records_;  // by database and table position
    friend class ProjectScan;
};

}  // namespace zorhost
