// Events: the interfaces the platform calls, the handler bases that plug-ins derive, and the
// event handles that bindings take.
//
// A handler base implements one event interface on the non-counting interface object: the
// platform's AddRef and Release never free it, so a handler lives exactly as long as its owner
// (its trigger) keeps it. The base's event method wraps the platform's raw pointers into handles
// and calls the one handler operation that a handler overrides.
#pragma once

#include <QVariant>

#include "pax/PaxInterface.h"
#include "vel/VelFwd.h"
#include "vel/VelRecord.h"
#include "vel/VelTable.h"

// Event interfaces, as the platform sees them.
class IVelAfterUpdateFieldEvent : public IPaxInterface {
  public:
    virtual void onAfterUpdateField(IVelField* field, bool flag) = 0;

  protected:
    ~IVelAfterUpdateFieldEvent() = default;
};

class IVelBeforeUpdateFieldEvent : public IPaxInterface {
  public:
    virtual void onBeforeUpdateField(IVelField* field, const QVariant& newValue, bool flag,
                                     bool& allow) = 0;

  protected:
    ~IVelBeforeUpdateFieldEvent() = default;
};

class IVelAfterInsertRecordEvent : public IPaxInterface {
  public:
    virtual void onAfterInsertRecord(IVelRecord* record) = 0;

  protected:
    ~IVelAfterInsertRecordEvent() = default;
};

class IVelBeforeInsertRecordEvent : public IPaxInterface {
  public:
    virtual void onBeforeInsertRecord(int position, IVelRecord* record, bool& allow) = 0;

  protected:
    ~IVelBeforeInsertRecordEvent() = default;
};

class IVelAfterDeleteRecordEvent : public IPaxInterface {
  public:
    virtual void onAfterDeleteRecord(IVelRecord* record) = 0;

  protected:
    ~IVelAfterDeleteRecordEvent() = default;
};

class IVelBeforeMoveRecordEvent : public IPaxInterface {
  public:
    virtual void onBeforeMoveRecord(IVelTable* table, int from, int to, bool& allow) = 0;

  protected:
    ~IVelBeforeMoveRecordEvent() = default;
};

// Handler bases. The interface operations forward to the non-counting implementations.
#define VEL_NOREF_INTERFACE_OPERATIONS                       \
    int QueryInterface(PaxIID iid, void** object) override { \
        return _QueryInterface(iid, object);                 \
    }                                                        \
    int AddRef() override {                                  \
        return _AddRef();                                    \
    }                                                        \
    int Release() override {                                 \
        return _Release();                                   \
    }

class VelAfterUpdateFieldImpl : public PaxNoRefInterfaceObject, public IVelAfterUpdateFieldEvent {
  public:
    VEL_NOREF_INTERFACE_OPERATIONS
    ~VelAfterUpdateFieldImpl() override = default;
    void onAfterUpdateField(IVelField* field, bool flag) final;

  protected:
    // field: the changed field, already holding the new value.
    virtual void doAfterUpdateField(const VelField& field, bool flag) = 0;
};

class VelBeforeUpdateFieldImpl : public PaxNoRefInterfaceObject, public IVelBeforeUpdateFieldEvent {
  public:
    VEL_NOREF_INTERFACE_OPERATIONS
    ~VelBeforeUpdateFieldImpl() override = default;
    void onBeforeUpdateField(IVelField* field, const QVariant& newValue, bool flag,
                             bool& allow) final;

  protected:
    // field: still holding the old value; newValue: the proposed value (for an expression
    // write, the expression text); set allow to false to refuse.
    virtual void doBeforeUpdateField(const VelField& field, const QVariant& newValue, bool flag,
                                     bool& allow) = 0;
};

class VelAfterInsertRecordImpl : public PaxNoRefInterfaceObject, public IVelAfterInsertRecordEvent {
  public:
    VEL_NOREF_INTERFACE_OPERATIONS
    ~VelAfterInsertRecordImpl() override = default;
    void onAfterInsertRecord(IVelRecord* record) final;

  protected:
    virtual void doAfterInsertRecord(const VelRecord& record) = 0;
};

class VelBeforeInsertRecordImpl : public PaxNoRefInterfaceObject,
                                  public IVelBeforeInsertRecordEvent {
  public:
    VEL_NOREF_INTERFACE_OPERATIONS
    ~VelBeforeInsertRecordImpl() override = default;
    void onBeforeInsertRecord(int position, IVelRecord* record, bool& allow) final;

  protected:
    virtual void doBeforeInsertRecord(int position, const VelRecord& record, bool& allow) = 0;
};

class VelAfterDeleteRecordImpl : public PaxNoRefInterfaceObject, public IVelAfterDeleteRecordEvent {
  public:
    VEL_NOREF_INTERFACE_OPERATIONS
    ~VelAfterDeleteRecordImpl() override = default;
    void onAfterDeleteRecord(IVelRecord* record) final;

  protected:
    // record: just deleted; its fields can still be read.
    virtual void doAfterDeleteRecord(const VelRecord& record) = 0;
};

class VelBeforeMoveRecordImpl : public PaxNoRefInterfaceObject, public IVelBeforeMoveRecordEvent {
  public:
    VEL_NOREF_INTERFACE_OPERATIONS
    ~VelBeforeMoveRecordImpl() override = default;
    void onBeforeMoveRecord(IVelTable* table, int from, int to, bool& allow) final;

  protected:
    virtual void doBeforeMoveRecord(const VelTable& table, int from, int to, bool& allow) = 0;
};

#undef VEL_NOREF_INTERFACE_OPERATIONS

// Event handles: a non-owning reference to a handler's event interface, made for one binding
// call; empty when built from a null handler.
template <class Interface>
class VelEventHandle {
  public:
    VelEventHandle() = default;
    VelEventHandle(Interface* handler) : handler_(handler) {}  // NOLINT: implicit by design
    bool isEmpty() const { return handler_ == nullptr; }
    Interface* get() const { return handler_; }

  private:
    Interface* handler_ = nullptr;
};

using VelAfterUpdateFieldEvent = VelEventHandle<IVelAfterUpdateFieldEvent>;
using VelBeforeUpdateFieldEvent = VelEventHandle<IVelBeforeUpdateFieldEvent>;
using VelAfterInsertRecordEvent = VelEventHandle<IVelAfterInsertRecordEvent>;
using VelBeforeInsertRecordEvent = VelEventHandle<IVelBeforeInsertRecordEvent>;
using VelAfterDeleteRecordEvent = VelEventHandle<IVelAfterDeleteRecordEvent>;
using VelBeforeMoveRecordEvent = VelEventHandle<IVelBeforeMoveRecordEvent>;
