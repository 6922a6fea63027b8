// The sub-letting mark belongs to a whole branch of a norm item tree.
#include <gtest/gtest.h>

#include "support/ModelBuilder.h"
#include "tests/triggers/norm_items/NormMeasureTestSupport.h"
#include "triggers/norm_items/ZorNormItemSubLettingTrigger.h"

using namespace normtest;

namespace {

// Choices for both norm item tables alike: whether PID has an index file, and the field kind of
// the mark, which is plain data unless a test asks for something else.
struct Shape {
    bool pidIndexFile = true;
    int markKind = vfkData;
};

// Two norm item tables of the same layout, each a tree of its own through PID. Tests edit one of
// them and can use the other to show that a mark does not cross over.
class SubLettingWorld {
  public:
    explicit SubLettingWorld(Shape shape = Shape()) {
        // The order matters: fbfx() and csxm() read the tables back by position.
        for (const QString& name : {ptnFBFXNormItem, ptnCSXMNormItem}) {
            // PID links to the table's own name. This parent link is what remains for finding
            // children when the index file is left out.
            VelTableDef def(name, {textField(pfnCode), intField(pfnPID, name),
                                   field(pfnIsSubLettingItem, VelDataType::Boolean, QString(),
                                         shape.markKind)});
            if (shape.pidIndexFile) def.indexes.push_back(VelIndexDef(pfnPID, pfnPID));
            tables.push_back(db.addTable(def));
        }
    }
    VelTable fbfx() const { return tables[0]; }
    VelTable csxm() const { return tables[1]; }

    // Norm items 1 > 2 > 3 and 1 > 4 of the table, none marked.
    void addTree(VelTable table) {
        // Marks start as false, not null, so an inherited null can be told from a mark that was
        // never touched.
        add(table, 1, {{pfnCode, "N1"}, {pfnIsSubLettingItem, false}});
        add(table, 2, {{pfnCode, "N2"}, {pfnPID, 1}, {pfnIsSubLettingItem, false}});
        add(table, 3, {{pfnCode, "N3"}, {pfnPID, 2}, {pfnIsSubLettingItem, false}});
        add(table, 4, {{pfnCode, "N4"}, {pfnPID, 1}, {pfnIsSubLettingItem, false}});
    }

    VelModel model = zortest::makeModel();
    VelDatabase db = zortest::businessDatabase(model);
    std::vector<VelTable> tables;
};

// The marks of a whole table in record order, so a comparison also covers the norm items that must
// not change.
QString marks(const VelTable& table) {
    return render(table, {pfnIsSubLettingItem});
}

// The text is compared whole, so it fixes the order: inserts, then marks, then parents, and within
// each group FBFX before CSXM. After detach no binding may remain.
TEST(ZorNormItemSubLettingTriggerTest, BindsInsertsThenMarksThenParentsOfBothTables) {
    ZorNormItemSubLettingTrigger trigger;
    // No gates: the estimate type and bill estimate style change nothing.
    const std::pair<int, int> settings[] = {{1, 1}, {1, 2}, {2, 2}, {3, 4}};
    for (const auto& setting : settings) {
        SubLettingWorld w;
        addOptions(w.db, setting.first, setting.second);
        trigger.attach(w.model);
        EXPECT_EQ(bindings(w.model),
                  "after-insert FBFX:NormItem ZorAfterSubLettingNormItemInsertEvent\n"
                  "after-insert CSXM:NormItem ZorAfterSubLettingNormItemInsertEvent\n"
                  "after-update FBFX:NormItem.IsSubLettingItem "
                  "ZorAfterNormItemIsSubLettingFieldUpdateEvent\n"
                  "after-update CSXM:NormItem.IsSubLettingItem "
                  "ZorAfterNormItemIsSubLettingFieldUpdateEvent\n"
                  "after-update FBFX:NormItem.PID ZorAfterSubLettingNormItemPIDFieldUpdateEvent\n"
                  "after-update CSXM:NormItem.PID ZorAfterSubLettingNormItemPIDFieldUpdateEvent");
        trigger.detach(w.model);
        EXPECT_EQ(w.model.bindingCount(), 0);
    }
}

// Marking 2 reaches 3 but neither its parent 1 nor its sibling 4. Marking 1 then reaches 4 as
// well, while 2 and 3 hold the mark already.
TEST(ZorNormItemSubLettingTriggerTest, TheMarkTravelsDownTheWholeBranchOfItsOwnTable) {
    struct Case {
        const char* name;
        Shape shape;
    } cases[] = {
        {"through the index file on PID", Shape{true, vfkData}},
        // Without the index file the children are found through the parent link.
        {"in a table without the index file", Shape{false, vfkData}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubLettingWorld w(c.shape);
        w.addTree(w.fbfx());
        // The second tree has the same ids and shape, so a pass-down that went to the wrong table
        // would show up in it.
        w.addTree(w.csxm());
        ZorNormItemSubLettingTrigger trigger;
        trigger.attach(w.model);

        ASSERT_TRUE(w.fbfx().findByID(2).setAsBoolean(pfnIsSubLettingItem, true));
        EXPECT_EQ(marks(w.fbfx()),
                  "1{IsSubLettingItem=false} 2{IsSubLettingItem=true} 3{IsSubLettingItem=true} "
                  "4{IsSubLettingItem=false}");
        ASSERT_TRUE(w.fbfx().findByID(1).setAsBoolean(pfnIsSubLettingItem, true));
        EXPECT_EQ(marks(w.fbfx()),
                  "1{IsSubLettingItem=true} 2{IsSubLettingItem=true} 3{IsSubLettingItem=true} "
                  "4{IsSubLettingItem=true}");
        // Unmarking clears the branch the same way.
        ASSERT_TRUE(w.fbfx().findByID(1).setIsNull(pfnIsSubLettingItem));
        // The null itself is handed down, not turned into false.
        EXPECT_EQ(marks(w.fbfx()),
                  "1{IsSubLettingItem=null} 2{IsSubLettingItem=null} 3{IsSubLettingItem=null} "
                  "4{IsSubLettingItem=null}");
        // The other norm item table is never touched.
        EXPECT_EQ(marks(w.csxm()),
                  "1{IsSubLettingItem=false} 2{IsSubLettingItem=false} 3{IsSubLettingItem=false} "
                  "4{IsSubLettingItem=false}");
    }
}

// A norm item below that holds the new mark already raises no event of its own: the mark goes on
// below it, at every depth, whichever way the table finds the children.
TEST(ZorNormItemSubLettingTriggerTest, TheMarkDoesNotStopAtANormItemThatHoldsIt) {
    struct Case {
        const char* name;
        Shape shape;
        std::vector<bool> marks;  // norm items 1 > 2 > 3 …, each below the one before
        const char* expected;
    } cases[] = {
        {"the middle norm item is marked",
         Shape{true, vfkData},
         {false, true, false},
         "1{IsSubLettingItem=true} 2{IsSubLettingItem=true} 3{IsSubLettingItem=true}"},
        {"two levels in a row are marked",
         Shape{true, vfkData},
         {false, true, true, false},
         "1{IsSubLettingItem=true} 2{IsSubLettingItem=true} 3{IsSubLettingItem=true} "
         "4{IsSubLettingItem=true}"},
        {"in a table without the index file",
         Shape{false, vfkData},
         {false, true, false},
         "1{IsSubLettingItem=true} 2{IsSubLettingItem=true} 3{IsSubLettingItem=true}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubLettingWorld w(c.shape);
        VelTable t = w.fbfx();
        // Builds a chain in which each id is the child of the id before it; id 1 gets an invalid
        // QVariant and so no parent. This happens before the trigger is attached, otherwise the
        // inserts would inherit marks and spoil the prepared pattern.
        for (int id = 1; id <= static_cast<int>(c.marks.size()); ++id)
            add(t, id,
                {{pfnPID, id == 1 ? QVariant() : QVariant(id - 1)},
                 {pfnIsSubLettingItem, bool(c.marks[id - 1])}});
        ZorNormItemSubLettingTrigger trigger;
        trigger.attach(w.model);
        // Starts recording after the chain is built, so only the edit and what follows from it are
        // listed.
        Changes changes(w.model);
        ASSERT_TRUE(t.findByID(1).setAsBoolean(pfnIsSubLettingItem, true));
        EXPECT_EQ(marks(t), c.expected);
        // Each norm item that changes is written once, the edited one first; one already marked
        // is not written.
        QStringList written;
        // Expects one write for each norm item that began unmarked, from the top down. For {false,
        // true, true, false} these are 1 and 4: the mark passes through 2 and 3 without writing
        // them.
        for (int id = 1; id <= static_cast<int>(c.marks.size()); ++id)
            if (!c.marks[id - 1])
                written << QStringLiteral("write NormItem#%1.IsSubLettingItem=true").arg(id);
        EXPECT_EQ(changes.text(), written.join(QLatin1Char('\n')));
    }
}

// A norm item takes the mark of the parent it has after an insert or a move. Without a parent, or
// with a PID that matches no record, there is nothing to take and its own mark stays.
TEST(ZorNormItemSubLettingTriggerTest, InsertedAndMovedNormItemsTakeTheirParentsMark) {
    SubLettingWorld w;
    w.addTree(w.csxm());
    ZorNormItemSubLettingTrigger trigger;
    trigger.attach(w.model);
    VelTable t = w.csxm();
    // Node 4 is a leaf, so this marks it alone and makes it the only marked parent for the steps
    // below.
    ASSERT_TRUE(t.findByID(4).setAsBoolean(pfnIsSubLettingItem, true));

    // Inserted with an explicit false, which the parent's true must replace: unlike an empty
    // field, a mark of its own gives no protection.
    add(t, 5, {{pfnCode, "N5"}, {pfnPID, 4}, {pfnIsSubLettingItem, false}});
    add(t, 6, {{pfnCode, "N6"}, {pfnIsSubLettingItem, false}});                // a top: kept
    add(t, 7, {{pfnCode, "N7"}, {pfnPID, 99}, {pfnIsSubLettingItem, false}});  // no parent: kept
    // section counts from 0, so part 4 onwards is the records 5 to 7, after the four of the tree.
    EXPECT_EQ(render(t, {pfnIsSubLettingItem}).section(' ', 4),
              "5{IsSubLettingItem=true} 6{IsSubLettingItem=false} 7{IsSubLettingItem=false}");

    // Node 2 moves below the marked node 4 and brings its branch along; back to the top it
    // keeps its mark.
    ASSERT_TRUE(t.findByID(2).setAsInteger(pfnPID, 4));
    // Parts 1 and 2 are the records 2 and 3. Only 2 was moved; 3 gets the mark through the branch
    // below 2.
    EXPECT_EQ(render(t, {pfnIsSubLettingItem}).section(' ', 1, 2),
              "2{IsSubLettingItem=true} 3{IsSubLettingItem=true}");
    ASSERT_TRUE(t.findByID(2).setIsNull(pfnPID));
    EXPECT_EQ(render(t, {pfnIsSubLettingItem}).section(' ', 1, 2),
              "2{IsSubLettingItem=true} 3{IsSubLettingItem=true}");
}

// Tries all three bindings on a mark of kind vfkExpression: an insert below 1, a new expression on
// 1 and a move of 2 below 3. None of them may store a value, so 2 and 3 stay null, and the false
// shown for 1 is the result of its own expression 1=2.
TEST(ZorNormItemSubLettingTriggerTest, AMarkThatIsNoPlainDataFieldIsLeftToTheHost) {
    SubLettingWorld w(Shape{true, vfkExpression});
    VelTable t = w.fbfx();
    add(t, 1, {{pfnCode, "N1"}});
    t.findByID(1).setExpression(pfnIsSubLettingItem, "1=1");
    // Added before the trigger is attached, while norm item 3 is added after it, so the insert
    // rule is met only by 3.
    add(t, 2, {{pfnCode, "N2"}, {pfnPID, 1}});
    ZorNormItemSubLettingTrigger trigger;
    trigger.attach(w.model);
    add(t, 3, {{pfnCode, "N3"}, {pfnPID, 1}});
    t.findByID(1).setExpression(pfnIsSubLettingItem, "1=2");
    t.findByID(2).setAsInteger(pfnPID, 3);
    EXPECT_EQ(render(t, {pfnIsSubLettingItem}),
              "1{IsSubLettingItem=false} 2{IsSubLettingItem=null} 3{IsSubLettingItem=null}");
}

// Each of the three rules gets an edit that would change a mark outside command mode, and the
// edited values must be stored as written with nothing following from them.
TEST(ZorNormItemSubLettingTriggerTest, InCommandModeTheMarkStaysWhereItIsWritten) {
    SubLettingWorld w;
    w.addTree(w.fbfx());
    ZorNormItemSubLettingTrigger trigger;
    trigger.attach(w.model);
    VelTable t = w.fbfx();
    // Done before command mode starts, to have a marked parent from which norm items 5 and 3 would
    // otherwise inherit.
    t.findByID(4).setAsBoolean(pfnIsSubLettingItem, true);
    w.model.setCommandMode(1);
    t.findByID(1).setAsBoolean(pfnIsSubLettingItem, true);                    // no pass-down
    add(t, 5, {{pfnCode, "N5"}, {pfnPID, 4}, {pfnIsSubLettingItem, false}});  // no inheritance
    t.findByID(3).setAsInteger(pfnPID, 4);                                    // no inheritance
    // Only 1 and 4 are marked, the two written by hand. Node 3 now lies below 4 and node 5 was
    // inserted there, yet both keep false.
    EXPECT_EQ(marks(t),
              "1{IsSubLettingItem=true} 2{IsSubLettingItem=false} 3{IsSubLettingItem=false} "
              "4{IsSubLettingItem=true} 5{IsSubLettingItem=false}");
}

}  // namespace
