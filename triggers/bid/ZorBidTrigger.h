// The bid structure: a tree of bid nodes (the project node at the root, single works and unit
// works below it) and the summary rows that follow the nodes hanging directly under the root
// (the top-level children), with the values copied between nodes, their project information,
// the summary rows and the bidder cost view.
//
// Every handler stands still in command mode. Single works under one parent must have names
// that differ in more than letter case.
#pragma once

#include "vel/VelEvents.h"
#include "zorshare/ZorBaseTrigger.h"

class ZorBidTrigger;

// A summary row's amount changed: on the row of item type 2, the amount goes into the bidder
// cost view in ten thousands, as it stands and in capital-figure words. Failures reach the
// caller.
class ZorAfterSummaryChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// A top-level child's amount changed: it becomes the base-amount expression of its first
// summary row. Failures reach the caller.
class ZorAfterBidNodeAmountChangeEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// A node was renamed: with the model's events paused, the name goes into the node's project
// information (unless the options say not to) and into its summary row's description. Only the
// project node and single works have project information; a unit works' rename writes nothing.
// Failures are dropped; the pause always ends.
class ZorAfterBidNodeNameUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// A node's floor area changed: with the owning trigger detached, the area goes into the node's
// project information. Failures are dropped; the trigger is re-attached exactly once.
class ZorAfterBidNodeFloorAreaUpdateEvent : public VelAfterUpdateFieldImpl {
  public:
    explicit ZorAfterBidNodeFloorAreaUpdateEvent(ZorBidTrigger* trigger) : m_trigger(trigger) {}

  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;

  private:
    ZorBidTrigger* m_trigger;  // the owner; not owned
};

// A node's parent changed: a node that has become a top-level child gets its summary row.
class ZorAfterBidNodePIDUpdateEvent : public VelAfterUpdateFieldImpl {
  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;
};

// A node was inserted: the library gives it the summary row it needs.
class ZorAfterBidNodeInsertEvent : public VelAfterInsertRecordImpl {
  protected:
    void doAfterInsertRecord(const VelRecord& record) override;
};

// Refuses, with ZorException("项目 <parent> 下已存在同名的单项工程", -1), a single works name that
// another single works under the same parent already has, letter case ignored. A batch rename
// (the node table tagged c_nBatchModifyBidStructureName) is not checked.
class ZorBeforeNodeNameUpdateEvent : public VelBeforeUpdateFieldImpl {
  protected:
    void doBeforeUpdateField(const VelField& field, const QVariant& newValue, bool flag,
                             bool& allow) override;
};

// A top-level child is about to get another parent: its summary row goes. Never refuses.
class ZorBeforeNodePIDUpdateEvent : public VelBeforeUpdateFieldImpl {
  protected:
    void doBeforeUpdateField(const VelField& field, const QVariant& newValue, bool flag,
                             bool& allow) override;
};

// A top-level child is about to move among its siblings: its summary row moves to the place of
// the row of the node at the target position. Never refuses.
class ZorBeforeMoveBidNodeEvent : public VelBeforeMoveRecordImpl {
  protected:
    void doBeforeMoveRecord(const VelTable& table, int from, int to, bool& allow) override;
};

// The project information changed (any record): with the owning trigger detached, code, name
// and floor area go into the project node and the norm-price choice into the options. Failures
// are dropped; the trigger is re-attached exactly once.
class ZorAfterBidProjectInfoUpdateEvent : public VelAfterUpdateFieldImpl {
  public:
    explicit ZorAfterBidProjectInfoUpdateEvent(ZorBidTrigger* trigger) : m_trigger(trigger) {}

  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;

  private:
    ZorBidTrigger* m_trigger;  // the owner; not owned
};

class ZorBidTrigger : public ZorBaseTrigger {
  public:
    ZorBidTrigger();
    ~ZorBidTrigger() override;
    ZorBidTrigger(const ZorBidTrigger&) = delete;
    ZorBidTrigger& operator=(const ZorBidTrigger&) = delete;

    // Binds, each group only where its gate table exists: the summary amount (gate: the bidder
    // cost view); the node amount, insert, name, floor area, name (before), move (before), parent
    // (before) and parent (gate: the node table); the project information's content (gate: the
    // project information table).
    void attach(VelModel model) override;
    // The same lookups, then the same bindings removed in the same order.
    void detach(VelModel model) override;

    // True for a node that hangs directly under the root: its PID names a node whose own PID is
    // empty (null or 0). False for the root, deeper nodes and a node whose parent is missing.
    static bool isTopLevelChild(const VelRecord& node);

  private:
    ZorAfterSummaryChangeEvent* m_afterSummaryChange;
    ZorAfterBidNodeAmountChangeEvent* m_afterBidNodeAmountChange;
    ZorAfterBidNodeNameUpdateEvent* m_afterBidNodeNameUpdate;
    ZorAfterBidNodeFloorAreaUpdateEvent* m_afterBidNodeFloorAreaUpdate;
    ZorAfterBidNodePIDUpdateEvent* m_afterBidNodePIDUpdate;
    ZorAfterBidNodeInsertEvent* m_afterBidNodeInsert;
    ZorBeforeNodeNameUpdateEvent* m_beforeNodeNameUpdate;
    ZorBeforeNodePIDUpdateEvent* m_beforeNodePIDUpdate;
    ZorBeforeMoveBidNodeEvent* m_beforeMoveBidNode;
    ZorAfterBidProjectInfoUpdateEvent* m_afterBidProjectInfoUpdate;
};
