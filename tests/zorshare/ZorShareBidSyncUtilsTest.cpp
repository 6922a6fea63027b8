// The summary rows of the bid structure, on models without any trigger.
#include <gtest/gtest.h>

#include <vector>

#include "support/JournalRecorder.h"
#include "support/ModelBuilder.h"
#include "support/Render.h"
#include "zorshare/TeskException.h"
#include "zorshare/ZorNames.h"
#include "zorshare/ZorShareBidSyncUtils.h"

namespace {

using zortest::addRecord;
using zortest::fieldDef;

struct SummaryModel {
    explicit SummaryModel(bool withSummary = true, bool withBidNodeID = true,
                          int descriptionKind = vfkData) {
        VelTableDef nodeDef;
        nodeDef.name = ptnBidNode;
        nodeDef.fields = {fieldDef(pfnNodeName, VelDataType::String),
                          fieldDef(pfnPID, VelDataType::Integer, vfkData, ptnBidNode),
                          fieldDef(pfnAmount, VelDataType::Float)};
        nodes = db.addTable(nodeDef);
        if (withSummary) {
            VelTableDef def;
            def.name = ptnSummary;
            // The text 'fixed' appears in a row only when descriptionKind makes the field
            // calculated; as plain data the field holds the node's name.
            def.fields = {fieldDef(pfnDescription, VelDataType::String, descriptionKind, QString(),
                                   "'fixed'"),
                          fieldDef(pfnBaseAmount, VelDataType::Float, vfkExpression)};
            if (withBidNodeID) {
                def.fields.push_back(
                    fieldDef(pfnBidNodeID, VelDataType::Integer, vfkData, ptnBidNode));
            }
            summary = db.addTable(def);
        }
        // 1 the project; 2, 3, 5 hang under it; 4 under 2; 6 names a parent that is gone.
        node(1, "P", QVariant(), 0);
        node(2, "A", 1, 10);
        node(3, "B", 1, 20);
        node(4, "U", 2, 30);
        node(5, "C", 1, 40);
        node(6, "X", 99, 50);
    }
    VelRecord node(int id, const QString& name, const QVariant& pid, double amount) {
        return addRecord(nodes, {{pfnNodeName, name}, {pfnPID, pid}, {pfnAmount, amount}}, id);
    }
    void sync(int id) { ZorShareBidSyncUtils::syncSummaryTable(nodes.findByID(id)); }
    QString rows() const {
        return zortest::render(summary, {pfnBidNodeID, pfnDescription, pfnBaseAmount});
    }

    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    VelTable nodes;
    VelTable summary;
};

// For the order 5, 2, 3, node 5 gets row 1, node 2 gets row 2 placed before it, and node 3 gets
// row 3 placed between them. The rows then read 2, 3, 1 by id while their nodes read 2, 3, 5, as
// in the tree.
TEST(BidSyncSummary, NewRowsTakeTheirPlaceAmongTheirSiblingsRows) {
    struct Case {
        const char* name;
        std::vector<int> order;
        const char* expected;
    } cases[] = {
        {"in the nodes' order",
         {2, 3, 5},
         "1{BidNodeID=2,Description=A,BaseAmount=10[10]} "
         "2{BidNodeID=3,Description=B,BaseAmount=20[20]} "
         "3{BidNodeID=5,Description=C,BaseAmount=40[40]}"},
        {"before the next sibling's row",
         {5, 2, 3},
         "2{BidNodeID=2,Description=A,BaseAmount=10[10]} "
         "3{BidNodeID=3,Description=B,BaseAmount=20[20]} "
         "1{BidNodeID=5,Description=C,BaseAmount=40[40]}"},
        {"after the previous sibling's row",
         {2, 5, 3},
         "1{BidNodeID=2,Description=A,BaseAmount=10[10]} "
         "3{BidNodeID=3,Description=B,BaseAmount=20[20]} "
         "2{BidNodeID=5,Description=C,BaseAmount=40[40]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SummaryModel m;
        for (int id : c.order) m.sync(id);
        EXPECT_EQ(m.rows(), c.expected);
    }
}

TEST(BidSyncSummary, AnExistingRowIsRefreshedThroughThePlatform) {
    SummaryModel m;
    m.sync(2);
    VelRecord a = m.nodes.findByID(2);
    // Changing the node leaves its summary row as it was; the row catches up at the next sync.
    a.setAsString(pfnNodeName, "A2");
    a.setAsFloat(pfnAmount, 12.5);
    int writes = 0;
    class Counter : public VelAfterUpdateFieldImpl {
      public:
        explicit Counter(int& count) : count_(count) {}

      protected:
        void doAfterUpdateField(const VelField&, bool) override { ++count_; }

      private:
        int& count_;
    } counter(writes);
    // Bound after the first sync, so making the row is not counted and the total covers the
    // refresh alone.
    m.model.bindAfterUpdate(pdnBusinessDB, ptnSummary, pfnDescription, &counter, QString(), false);

    m.sync(2);
    EXPECT_EQ(m.rows(), "1{BidNodeID=2,Description=A2,BaseAmount=12.5[12.5]}");
    // A count of 1 shows that the description was written once and that the write reached the
    // field's bindings.
    EXPECT_EQ(writes, 1);
    // counter is destroyed before m, so it is unbound while it still exists.
    m.model.unbindAfterUpdate(pdnBusinessDB, ptnSummary, pfnDescription, &counter, false);
}

TEST(BidSyncSummary, OnlyTopLevelChildrenGetARow) {
    SummaryModel m;
    // Node 1 has no parent, node 4 is one level too deep, and the parent 99 of node 6 does not
    // exist.
    for (int id : {1, 4, 6}) m.sync(id);
    ZorShareBidSyncUtils::syncSummaryTable(VelRecord());
    EXPECT_EQ(m.summary.recordCount(), 0);
}

TEST(BidSyncSummary, ASummaryTableItCannotUseIsLeftAlone) {
    {
        SCOPED_TRACE("no summary table");
        // The summary handle stays empty in this model, so not throwing is all there is to check.
        SummaryModel m(false);
        EXPECT_NO_THROW(m.sync(2));
    }
    {
        SCOPED_TRACE("no BidNodeID");
        SummaryModel m(true, false);
        EXPECT_NO_THROW(m.sync(2));
        // Without the link field a row could not be tied to its node, so no row may be added.
        EXPECT_EQ(m.summary.recordCount(), 0);
    }
    {
        SCOPED_TRACE("a calculated description");
        SummaryModel m(true, true, vfkCalculated);
        EXPECT_NO_THROW(m.sync(2));
        // The row is still made and its amount filled; only the description keeps its calculated
        // value in place of the node's name, A.
        EXPECT_EQ(m.rows(), "1{BidNodeID=2,Description=fixed,BaseAmount=10[10]}");
    }
}

TEST(BidSyncSummary, ItIsJournaledAndCanBeMadeToFail) {
    SummaryModel m;
    zortest::JournalRecorder journal;
    m.sync(2);
    EXPECT_EQ(journal.calls.join('\n'), "ZorShareBidSyncUtils::syncSummaryTable(BidNode#2)");
    // Set after node 2 has its row, so the count of 1 below shows that the failing call for node 3
    // added nothing and left the earlier row in place.
    ZorShareJournal::failOn("ZorShareBidSyncUtils::syncSummaryTable");
    EXPECT_THROW(m.sync(3), TeskException);
    EXPECT_EQ(m.summary.recordCount(), 1);
}

}  // namespace
