// Links between tables: detail and master look-ups, indexes, index files, nested tables and
// static views.
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

#include <QRegularExpression>

#include "VelTestSupport.h"

using namespace veltest;

namespace {

// Adds a table of four linked records to the tables of ModelFixture. The tests below count on its
// ids, links and record order, so a change in SetUp alters most of their expected lists.
class LinkedModelTest : public ModelFixture {
  protected:
    void SetUp() override {
        ModelFixture::SetUp();
        norms =
            db.addTable(VelTableDef{QStringLiteral("FBFX:NormItem"),
                                    {VelFieldDef{QStringLiteral("Code")},
                                     VelFieldDef{QStringLiteral("BQItemID"), VelDataType::Integer,
                                                 vfkData, QStringLiteral("FBFX:BQItem")},
                                     VelFieldDef{QStringLiteral("OtherID"), VelDataType::Integer,
                                                 vfkData, QStringLiteral("FBFX:BQItem")},
                                     VelFieldDef{QStringLiteral("Detail"),
                                                 VelDataType::String,
                                                 vfkTable,
                                                 {},
                                                 {},
                                                 {VelFieldDef{QStringLiteral("Expr")}}}}});
        for (int i = 0; i < 4; ++i) {
            VelRecord n = norms.newRecord();
            n.setId(10 + i);
            n.setAsString(QStringLiteral("Code"), QStringLiteral("N%1").arg(i));
            // The links alternate: i = 0, 1, 2, 3 gives 1, 2, 1, 2, so item 1 has norms 10 and 12
            // and item 2 has 11 and 13. OtherID is left unset, so that a look-up through it finds
            // nothing.
            n.setAsInteger(QStringLiteral("BQItemID"), i % 2 + 1);
            norms.append(n);
        }
    }
    // Joins the ids in the order of the list, so a comparison checks the order of the records as
    // well as which ones were found. An empty list gives an empty text.
    static QString ids(const VelRecordList& list) {
        QStringList out;
        for (const VelRecord& r : list) out << QString::number(r.id());
        return out.join(QLatin1Char(','));
    }
    VelTable norms;
};

TEST_F(LinkedModelTest, DetailRecordsByLinkNameNamespaceOrFirstLink) {
    // Tables without namespace: one that shares the norm items' name, one that only exists so.
    for (const char* name : {"NormItem", "Remark"}) {
        VelTable table =
            db.addTable(VelTableDef{QLatin1String(name),
                                    {VelFieldDef{QStringLiteral("BQItemID"), VelDataType::Integer,
                                                 vfkData, QStringLiteral("FBFX:BQItem")}}});
        VelRecord r = table.newRecord();
        // The id tells which table answered: 50 can only come from a table without namespace, 10
        // and 12 only from FBFX:NormItem.
        r.setId(50);
        r.setAsInteger(QStringLiteral("BQItemID"), 1);
        table.append(r);
    }
    VelRecord item = items.findByID(1);
    // A link is written as "~" and the field's name. With no link given, BQItemID is taken because
    // it is declared before OtherID. A namespace that is written out is binding: "CSXM:NormItem"
    // finds nothing, although a plain "NormItem" exists.
    struct Case {
        const char* table;
        const char* link;
        const char* expected;
    } cases[] = {{"FBFX:NormItem", "~BQItemID", "10,12"},
                 {"NormItem", "~BQItemID", "10,12"},  // taken in the record's namespace first
                 {"nORMiTEM", "~BQItemID", "10,12"},
                 {"Remark", "~BQItemID", "50"},   // else as it is named
                 {"FBFX:NormItem", "", "10,12"},  // the first field that links here
                 {"FBFX:NormItem", "~OtherID", ""},
                 {"FBFX:NormItem", "~Missing", ""},
                 {"CSXM:NormItem", "", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(ids(item.detailRecords(QLatin1String(c.table), QLatin1String(c.link), false)),
                  c.expected)
            << c.table << " " << c.link;
    EXPECT_EQ(norms.locate(QStringLiteral("BQItemID"), 1).id(), 10);  // through the link's index
    // Puts record 12 ahead of 10. Details come in the order of the table, not of ids or of
    // insertion, so both the list and the first match of locate have to change.
    norms.move(2, 0);
    EXPECT_EQ(ids(item.detailRecords(QStringLiteral("FBFX:NormItem"), QStringLiteral("~BQItemID"))),
              "12,10");
    EXPECT_EQ(norms.locate(QStringLiteral("BQItemID"), 1).id(), 12);
}

// Look-ups by the same texts are kept while the schema stays: a table added afterwards, or a
// text of the same address that now says something else, is found anew.
TEST_F(LinkedModelTest, DetailLookUpsFollowTheSchemaAndTheirTexts) {
    const QString table = QStringLiteral("FBFX:Remark");
    QString link = QString::fromLatin1("~BQItemID");  // its own characters, written in place below
    VelRecord item = items.findByID(1);
    // This look-up has to come before the table is added: it gives a kept result the chance to go
    // stale.
    EXPECT_EQ(ids(item.detailRecords(table, link)), "");
    VelTable remarks = db.addTable(VelTableDef{
        table,
        {VelFieldDef{QStringLiteral("BQItemID"), VelDataType::Integer, vfkData, items.fullName()},
         VelFieldDef{QStringLiteral("OwnerID"), VelDataType::Integer, vfkData, items.fullName()}}});
    VelRecord remark = remarks.newRecord();
    remark.setId(60);
    // The two links name different items, 1 and 2, so the result shows which field was followed.
    remark.setAsInteger(QStringLiteral("BQItemID"), 1);
    remark.setAsInteger(QStringLiteral("OwnerID"), 2);
    remarks.append(remark);
    EXPECT_EQ(ids(item.detailRecords(table, link)), "60");
    const QChar* before = link.constData();
    const QString owner = QStringLiteral("~OwnerID");
    // The new text is one character shorter than the old, so it fits into the same buffer. Writing
    // through link[i] would move the text to a new buffer if the string were shared, which is why
    // the address is asserted below.
    for (int i = 0; i < owner.size(); ++i) link[i] = owner[i];
    link.truncate(owner.size());
    ASSERT_EQ(link, owner);
    ASSERT_EQ(link.constData(), before);
    // No remark has item 1 as its owner. A result kept by the address of the text alone would
    // still give 60 here.
    EXPECT_EQ(ids(item.detailRecords(table, link)), "");
    EXPECT_EQ(ids(items.findByID(2).detailRecords(table, link)), "60");
}

// A link's master table is found once per schema: one added after the first look-up is found.
TEST_F(LinkedModelTest, AMasterTableAddedLaterIsFound) {
    VelTable notes =
        db.addTable(VelTableDef{QStringLiteral("FBFX:Note"),
                                {VelFieldDef{QStringLiteral("LaterID"), VelDataType::Integer,
                                             vfkData, QStringLiteral("FBFX:Later")}}});
    VelRecord note = notes.newRecord();
    note.setAsInteger(QStringLiteral("LaterID"), 7);
    notes.append(note);
    // The same field handle is used before and after the master table is added, so a miss on the
    // first call must not stick to it.
    const VelField link = note.findField(QStringLiteral("LaterID"));
    EXPECT_TRUE(link.masterRecord().isEmpty());
    VelTable later = db.addTable(
        VelTableDef{QStringLiteral("FBFX:Later"), {VelFieldDef{QStringLiteral("Code")}}});
    VelRecord master = later.newRecord();
    master.setId(7);
    later.append(master);
    EXPECT_EQ(link.masterRecord(), master);
    EXPECT_EQ(note.masterRecord(QStringLiteral("LaterID")), master);
}

TEST_F(LinkedModelTest, MastersAndRoots) {
    VelRecord norm = norms.findByID(11);
    EXPECT_EQ(norm.masterRecord(QStringLiteral("BQItemID")).id(), 2);
    EXPECT_TRUE(norm.masterRecord(QStringLiteral("OtherID")).isEmpty());
    EXPECT_TRUE(norm.fieldByName(QStringLiteral("Code")).masterRecord().isEmpty());  // no link
    VelRecord child = items.findByID(2);
    // Without a name, isRoot follows PID here. A record is a root when that link leads to no
    // record, whether it is unset or names an id that does not exist.
    EXPECT_TRUE(child.isRoot());
    child.setAsInteger(QStringLiteral("PID"), 1);
    EXPECT_FALSE(child.isRoot());
    child.setAsInteger(QStringLiteral("PID"), 99);  // names no record
    EXPECT_TRUE(child.isRoot());
    // With a name, the same question is asked of that link: OtherID is unset, while BQItemID of
    // norm 11 leads to item 2.
    EXPECT_TRUE(norm.isRoot(QStringLiteral("OtherID")));
    EXPECT_FALSE(norm.isRoot(QStringLiteral("BQItemID")));
}

TEST_F(LinkedModelTest, AParentFieldThatDeclaresNoMasterLinksItsOwnTable) {
    VelTable tree = db.addTable(VelTableDef{
        QStringLiteral("Tree"), {VelFieldDef{QStringLiteral("PID"), VelDataType::Integer}}});
    // Three kinds of parent make a root: none at all, 99, which no record has, and 0. Records 2
    // and 3 form a chain below record 1.
    struct Case {
        int id;
        QVariant parent;
        bool root;
    } cases[] = {{1, QVariant(), true}, {2, 1, false}, {3, 2, false}, {4, 99, true}, {5, 0, true}};
    for (const Case& c : cases) {
        VelRecord r = tree.newRecord();
        r.setId(c.id);
        r.setValue(QStringLiteral("PID"), c.parent);
        tree.append(r);
    }
    // Checked in a second loop, once the whole tree is in the table, and before record 1 is
    // deleted, which turns record 2 into a root.
    for (const Case& c : cases) EXPECT_EQ(tree.findByID(c.id).isRoot(), c.root) << c.id;
    tree.findByID(1).Delete();
    EXPECT_TRUE(tree.findByID(2).isRoot());  // its parent is gone
}

TEST_F(LinkedModelTest, IndexesFollowWritesInsertsDeletesAndCancels) {
    VelRecord item = items.findByID(1);
    // Looks the details up afresh on each call, so every expectation sees the index as the step
    // before it left it.
    auto details = [&] {
        return ids(
            item.detailRecords(QStringLiteral("FBFX:NormItem"), QStringLiteral("~BQItemID")));
    };
    // Record 11 moves from item 2 to item 1 and appears between 10 and 12, its place in the table,
    // not at the end.
    norms.findByID(11).setAsInteger(QStringLiteral("BQItemID"), 1);
    EXPECT_EQ(details(), "10,11,12");
    norms.findByID(10).setIsNull(QStringLiteral("BQItemID"));
    EXPECT_EQ(details(), "11,12");
    norms.findByID(12).Delete();
    EXPECT_EQ(details(), "11");
    model.beginUpdate();
    VelRecord fresh = norms.newRecord();
    fresh.setAsInteger(QStringLiteral("BQItemID"), 1);
    norms.insert(0, fresh);
    // The index already shows changes made inside an open update. The new record was inserted at
    // position 0, so it comes first; its id was not set here and is read from the record.
    EXPECT_EQ(details(), QStringLiteral("%1,11").arg(fresh.id()));
    norms.findByID(11).Delete();
    // Takes back both the insert and the delete: the new record goes and 11 returns. What was done
    // before beginUpdate stays, so 10 and 12 do not come back.
    model.cancelUpdate();
    EXPECT_EQ(details(), "11");
    EXPECT_EQ(items.locate(QStringLiteral("Code"), QStringLiteral("B")).id(), 2);
    // Record 11 now links to item 1, which leaves 13 as the only norm of item 2.
    EXPECT_EQ(norms.locate(QStringLiteral("BQItemID"), 2).id(), 13);
    EXPECT_EQ(norms.locate(QStringLiteral("Code"), QStringLiteral("N1")).id(), 11);  // by scanning
    EXPECT_TRUE(norms.locate(QStringLiteral("Code"), QStringLiteral("none")).isEmpty());
    // A value that no record has gives an empty record, but a field that does not exist throws.
    EXPECT_THROW(norms.locate(QStringLiteral("Nope"), 1), VelException);
}

TEST_F(LinkedModelTest, IndexFilesByNameAndOfOtherTables) {
    // The index belongs to Owner but covers a field of FBFX:NormItem, named as its third value.
    VelTable owner = db.addTable(
        VelTableDef{QStringLiteral("Owner"),
                    {VelFieldDef{QStringLiteral("X")}},
                    {VelIndexDef{QStringLiteral("NormsByItem"), QStringLiteral("BQItemID"),
                                 QStringLiteral("FBFX:NormItem")}}});
    EXPECT_EQ(ids(owner.indexFiles().find(QStringLiteral("normsbyitem")).records(2)), "11,13");
    // An unknown name gives an empty index file, which can still be asked for records and returns
    // an empty list.
    EXPECT_TRUE(owner.indexFiles().find(QStringLiteral("Other")).isEmpty());
    EXPECT_EQ(ids(owner.indexFiles().find(QStringLiteral("Other")).records(2)), "");
    EXPECT_EQ(ids(items.indexFiles().find(QStringLiteral("Code")).records(QStringLiteral("A"))),
              "1");
}

TEST_F(LinkedModelTest, NestedTablesShareOneNameAndOneBinding) {
    VelTable d10 = norms.findByID(10).asTable(QStringLiteral("Detail"));
    VelTable d11 = norms.findByID(11).asTable(QStringLiteral("Detail"));
    // Each record holds a nested table of its own, yet both carry the same full name, made of the
    // owner's table and the field. That is why one binding on this name serves them both.
    EXPECT_NE(d10, d11);
    EXPECT_EQ(d10.fullName(), "FBFX:NormItem.Detail");
    EXPECT_EQ(d10.ownerRecord().id(), 10);
    EXPECT_THROW(norms.findByID(10).asTable(QStringLiteral("Code")), VelException);
    AfterUpdate after(trace, QStringLiteral("detail"));
    model.bindAfterUpdate(QStringLiteral("BusinessDB"), QStringLiteral("FBFX:NormItem.Detail"),
                          QStringLiteral("Expr"), &after, QString(), false);
    for (VelTable t : {d10, d11}) {
        VelRecord row = t.newRecord();
        t.append(row);
        // The row is written after it was appended, through the same handle. Two trace entries in
        // the end mean one for each nested table.
        row.setAsString(QStringLiteral("Expr"), QStringLiteral("L*2"));
    }
    EXPECT_EQ(trace.size(), 2);
    // An update opened on the model covers nested tables too: cancelling brings back "L*2".
    model.beginUpdate();
    d10[0].setAsString(QStringLiteral("Expr"), QStringLiteral("changed"));
    model.cancelUpdate();
    EXPECT_EQ(d10[0].asString(QStringLiteral("Expr")), "L*2");
}

TEST_F(LinkedModelTest, StaticViewsAreSnapshotsOfACondition) {
    struct Case {
        const char* condition;
        const char* expected;
    } cases[] = {{"BQItemID = 2", "11,13"},
                 {"BQItemID=1", "10,12"},
                 {"Code = 'N3'", "13"},
                 {"", "10,11,12,13"}};
    // Spaces around the equals sign do not matter, a text value stands in single quotes, and an
    // empty condition takes all four records.
    for (const Case& c : cases)
        EXPECT_EQ(
            ids(norms.createStaticView(QStringLiteral("v"), QLatin1String(c.condition)).records()),
            c.expected)
            << c.condition;
    // The filter works on top of the condition: BQItemID = 2 selects 11 and 13, and the filter
    // then drops 13.
    VelView view = norms.createStaticView(
        QStringLiteral("v"), QStringLiteral("BQItemID = 2"),
        VelFilterRecordEvent([](const VelRecord& r) { return r.id() != 13; }));
    norms.findByID(13).setAsInteger(QStringLiteral("BQItemID"), 1);
    EXPECT_EQ(ids(view.records()), "11");
    // A text that is no comparison throws, and so does a comparison on an unknown field; neither
    // gives an empty view.
    EXPECT_THROW(norms.createStaticView(QStringLiteral("v"), QStringLiteral("no condition")),
                 VelException);
    EXPECT_THROW(norms.createStaticView(QStringLiteral("v"), QStringLiteral("Nope = 1")),
                 VelException);
}

}  // namespace
