// The bid structure: a tree of bid nodes (the project node at the root, single works and unit
// works below it) and the summary rows that follow the nodes hanging directly under the root
// (the top-level children), with the values copied between nodes, their project information,
// the summary rows and the bidder cost view.
//
// Every handler stands still in command mode. Single works under one parent must have names
// that differ in more than letter case.
#pragma once

#include <memory>

#include "framework/ZorSubscriptions.h"
#include "vel/VelEvents.h"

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
    explicit ZorAfterBidNodeFloorAreaUpdateEvent(ZorBidTrigger& trigger) : trigger_(trigger) {}

  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;

  private:
    ZorBidTrigger& trigger_;  // the owner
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
    explicit ZorAfterBidProjectInfoUpdateEvent(ZorBidTrigger& trigger) : trigger_(trigger) {}

  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override;

  private:
    ZorBidTrigger& trigger_;  // the owner
};

class ZorBidTrigger : public ZorSubscribingTrigger {
  public:
    ZorBidTrigger();
    ~ZorBidTrigger() override;
    ZorBidTrigger(const ZorBidTrigger&) = delete;
    ZorBidTrigger& operator=(const ZorBidTrigger&) = delete;

    // True for a node that hangs directly under the root: its PID names a node whose own PID is
    // empty (null or 0). False for the root, deeper nodes and a node whose parent is missing.
    static bool isTopLevelChild(const VelRecord& node);

  protected:
    // Each group only where its gate table exists: the summary amount (gate: the bidder cost
    // view); the node amount, insert, name, floor area, name (before), move (before), parent
    // (before) and parent (gate: the node table); the project information's content (gate: the
    // project information table).
    void subscribe(const VelModel& model, ZorSubscriptionList& list) const override;

  private:
    std::unique_ptr<ZorAfterSummaryChangeEvent> afterSummaryChange_;
    std::unique_ptr<ZorAfterBidNodeAmountChangeEvent> afterBidNodeAmountChange_;
    std::unique_ptr<ZorAfterBidNodeNameUpdateEvent> afterBidNodeNameUpdate_;
    std::unique_ptr<ZorAfterBidNodeFloorAreaUpdateEvent> afterBidNodeFloorAreaUpdate_;
    std::unique_ptr<ZorAfterBidNodePIDUpdateEvent> afterBidNodePIDUpdate_;
    std::unique_ptr<ZorAfterBidNodeInsertEvent> afterBidNodeInsert_;
    std::unique_ptr<ZorBeforeNodeNameUpdateEvent> beforeNodeNameUpdate_;
    std::unique_ptr<ZorBeforeNodePIDUpdateEvent> beforeNodePIDUpdate_;
    std::unique_ptr<ZorBeforeMoveBidNodeEvent> beforeMoveBidNode_;
    std::unique_ptr<ZorAfterBidProjectInfoUpdateEvent> afterBidProjectInfoUpdate_;
};
