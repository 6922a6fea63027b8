// A small bid structure with its summary, project information, options and bidder cost view,
// owning a bid trigger that counts the attaches and detaches its own handlers make.
//
// Nodes, in table order: 1 P (project), 2 A (single works), 3 B (single works), 4 U (unit works
// under A), 5 C (unit works directly under P). A has its own project information.
#pragma once

#include <gtest/gtest.h>

#include "support/JournalRecorder.h"
#include "support/ModelBuilder.h"
#include "support/Render.h"
#include "triggers/bid/ZorBidTrigger.h"
#include "zorshare/ZorNames.h"

namespace bidtest {

using zortest::addRecord;

// Field name of the switch that, together with IsOwner, stops names and codes from being copied
// between nodes and project information. setOptions writes it only when the shape has the field.
const QString kNoSync = QStringLiteral("NoSyncProjectInfo");

// Chooses which tables and fields BidWorld builds. The defaults build the full structure, so a
// test case flips just the flag it is about and leaves the rest alone.
struct BidShape {
    bool costView = true;
    bool nodes = true;
    bool projectInfo = true;
    bool options = true;
    bool noSyncOption = true;         // the option table has "NoSyncProjectInfo"
    bool nodeCode = true;             // the node table has NodeCode
    bool prjInfoField = true;         // the node table has PrjInfo
    bool contentWritable = true;      // false: project information's Content is calculated
    bool descriptionWritable = true;  // false: the summary's Description is calculated
    bool linkBeforePID = false;       // the node table has another link to nodes before PID
    // Written to the option row's EstiType. The binding test sets 2 to show that the bindings do
    // not depend on it.
    int estiType = 1;
};

// Counts the attaches and detaches of the trigger: each walks its subscription list once.
class CountingBidTrigger : public ZorBidTrigger {
  public:
    // Mutable because subscribe is const in the base class and still has to count.
    mutable int attaches = 0;
    mutable int detaches = 0;

  protected:
    // Attach and detach both come through here, and list.attaching() tells which one is running.
    // The conditional yields the counter itself, so the increment lands in the chosen member. The
    // base call must stay, since it is what fills the list.
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override {
        ++(list.attaching() ? attaches : detaches);
        ZorBidTrigger::subscribe(model, list);
    }
};

// The calculated variant has the expression "Code", so a row coded FloorArea reads "FloorArea" as
// its content and refuses to be written. Tests use it to make a handler's write fail.
inline VelFieldDef contentField(bool writable) {
    return writable ? zortest::fieldDef(pfnContent, VelDataType::String)
                    : zortest::fieldDef(pfnContent, VelDataType::String, vfkCalculated, QString(),
                                        "Code");
}

class BidWorld {
  public:
    // The order matters. Tables come first because the trigger binds by the tables it finds, then
    // the trigger is attached, and only then are the nodes added, so the summary rows of nodes 2,
    // 3 and 5 are made by the trigger's own insert rule and not by this constructor.
    explicit BidWorld(BidShape shape = BidShape()) : shape_(shape) {
        db = zortest::businessDatabase(model);
        if (shape.options) {
            VelTableDef def{ptnOption,
                            {zortest::fieldDef(pfnEstiType, VelDataType::Integer),
                             zortest::fieldDef(pfnIsOwner, VelDataType::Boolean),
                             zortest::fieldDef(pfnNormPriceID, VelDataType::Integer)},
                            {},
                            {}};
            if (shape.noSyncOption)
                def.fields.push_back(zortest::fieldDef(kNoSync, VelDataType::Boolean));
            options = db.addTable(def);
            // The only option row, which setOptions reaches as options[0]. NormPriceID 7 is the
            // starting value that tests look for when a rule must leave the option alone.
            addRecord(options,
                      {{pfnEstiType, shape.estiType}, {pfnIsOwner, false}, {pfnNormPriceID, 7}});
        }
        if (shape.nodes) {
            VelTableDef def{ptnBidNode,
                            {zortest::fieldDef(pfnNodeName, VelDataType::String),
                             zortest::fieldDef(pfnNodeType, VelDataType::Integer)},
                            {},
                            {}};
            // A node copied from another names it here; the tree is PID alone.
            if (shape.linkBeforePID) {
                // It has to be added before PID: code that took the first field linking to the
                // node table as the parent would then pick SourceID, which stays empty here, and
                // find no siblings.
                def.fields.push_back(zortest::fieldDef(QStringLiteral("SourceID"),
                                                       VelDataType::Integer, vfkData, ptnBidNode));
            }
            for (const VelFieldDef& field :
                 {zortest::fieldDef(pfnPID, VelDataType::Integer, vfkData, ptnBidNode),
                  zortest::fieldDef(pfnAmount, VelDataType::Float),
                  zortest::fieldDef(pfnFloorArea, VelDataType::Float),
                  zortest::fieldDef(pfn_FloorArea, VelDataType::Float)}) {
                def.fields.push_back(field);
            }
            if (shape.nodeCode)
                def.fields.push_back(zortest::fieldDef(pfnNodeCode, VelDataType::String));
            if (shape.prjInfoField) {
                // A table-valued field, so each node can hold its own Code and Content rows. Its
                // Content follows contentWritable just as the project's own table does, and one
                // flag makes both refuse writes.
                VelFieldDef prjInfo = zortest::fieldDef(pfnPrjInfo, VelDataType::String, vfkTable);
                prjInfo.fields = {zortest::fieldDef(pfnCode, VelDataType::String),
                                  contentField(shape.contentWritable)};
                def.fields.push_back(prjInfo);
            }
            nodes = db.addTable(def);
        }
        // Built for every shape, even without a node table. BaseAmount is an expression field,
        // which is why rendered rows show a set amount twice, as in 40[40].
        VelTableDef summaryDef{
            ptnSummary,
            {zortest::fieldDef(pfnBidNodeID, VelDataType::Integer, vfkData, ptnBidNode),
             shape.descriptionWritable ? zortest::fieldDef(pfnDescription, VelDataType::String)
                                       : zortest::fieldDef(pfnDescription, VelDataType::String,
                                                           vfkCalculated, QString(), "'x'"),
             zortest::fieldDef(pfnBaseAmount, VelDataType::Float, vfkExpression),
             zortest::fieldDef(pfnAmount, VelDataType::Float),
             zortest::fieldDef(pfnSummaryItemType, VelDataType::Integer)},
            {},
            {}};
        summary = db.addTable(summaryDef);
        if (shape.projectInfo) {
            projectInfo = db.addTable(VelTableDef{ptnProjectInfo,
                                                  {zortest::fieldDef(pfnCode, VelDataType::String),
                                                   contentField(shape.contentWritable)},
                                                  {},
                                                  {}});
        }
        if (shape.costView) {
            costView = db.addTable(VelTableDef{ptnBidderCostView,
                                               {zortest::fieldDef(pfnCode, VelDataType::String),
                                                zortest::fieldDef(pfnContent, VelDataType::String)},
                                               {},
                                               {}});
        }
        // Attaching any later than this would leave the nodes below without summary rows.
        trigger.attach(model);
        if (shape.nodes) {
            // Type 0 is the project, 1 a single works and 2 a unit works. The null parent makes P
            // the root.
            node(1, "P", 0, QVariant());
            node(2, "A", 1, 1);
            node(3, "B", 1, 1);
            node(4, "U", 2, 2);
            node(5, "C", 2, 1);
            if (shape.prjInfoField) {
                // Only node 2 gets rows of its own, with contents such as "a-BidName". The prefix
                // tells them apart from the project's "p-" rows when a test checks which table was
                // written.
                for (const QString& code : {CBidNameID, CBidProjNameID, CFloorAreaID}) {
                    addRecord(nodes.findByID(2).asTable(pfnPrjInfo),
                              {{pfnCode, code}, {pfnContent, contentValue("a-" + code)}});
                }
            }
        }
        if (shape.projectInfo) {
            // The floor area is stored under pfnFloorArea but tests read it back through
            // CFloorAreaID, so the two constants must hold the same text.
            for (const QString& code : {CBidCodeID, CBidNameID, CBidProjNameID, CJobNameID,
                                        pfnFloorArea, pfnNormPriceID}) {
                addRecord(projectInfo, {{pfnCode, code}, {pfnContent, contentValue("p-" + code)}});
            }
        }
        // Building the world attached the trigger once. Clearing the counters lets tests count
        // only what handlers do afterwards.
        trigger.attaches = 0;
        trigger.detaches = 0;
    }
    // The body runs before the members are destroyed, so the trigger is unbound while both it and
    // the model still exist. Tests that have already detached it come through here a second time.
    ~BidWorld() { trigger.detach(model); }
    // The trigger is bound to this very model, so a copied world would hold a trigger and a model
    // that do not belong together.
    BidWorld(const BidWorld&) = delete;
    BidWorld& operator=(const BidWorld&) = delete;

    // The id is given by the caller because tests address nodes by fixed ids. A null pid makes a
    // node without a parent.
    VelRecord node(int id, const QString& name, int type, const QVariant& pid) {
        return addRecord(nodes, {{pfnNodeName, name}, {pfnNodeType, type}, {pfnPID, pid}}, id);
    }
    VelRecord byId(int id) const { return nodes.findByID(id); }
    VelRecord info(const QString& code) const { return projectInfo.locate(pfnCode, code); }
    // Works on the project information, on a node's own PrjInfo table and on any other table with
    // Code and Content.
    QString content(const VelTable& table, const QString& code) const {
        return zortest::cell(table.locate(pfnCode, code).findField(pfnContent));
    }
    QString summaryRows() const {
        return zortest::render(summary, {pfnBidNodeID, pfnDescription, pfnBaseAmount});
    }
    void setOptions(bool isOwner, bool noSync) {
        options[0].setAsBoolean(pfnIsOwner, isOwner);
        if (shape_.noSyncOption) options[0].setAsBoolean(kNoSync, noSync);
    }

    // The model is declared before the trigger and so outlives it. Tables that the shape leaves
    // out keep their default, unattached handles.
    VelModel model = zortest::makeModel();
    VelDatabase db;
    VelTable options, nodes, summary, projectInfo, costView;
    CountingBidTrigger trigger;

  private:
    // A calculated content cannot be given a value.
    QVariant contentValue(const QString& text) const {
        return shape_.contentWritable ? QVariant(text) : QVariant();
    }

    BidShape shape_;
};

}  // namespace bidtest
