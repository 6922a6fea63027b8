// The trigger registry: the ordered list of the plug-in's trigger instances.
//
// Invariant: no two entries have the same dynamic class. The registry refers to triggers and
// owns none (registrars do). The process-wide registry is created on first use, thread-safely,
// and destroyed at unload after every registrar; it changes only during load and unload.
#pragma once

#include <vector>

#include "zorshare/ZorBaseTrigger.h"

class ZorTriggerRegistry {
  public:
    // Appends the trigger; throws ZorException("<class>重复注册!", -1) when a trigger of its
    // dynamic class is registered already, keeping what the registry had.
    void registerTrigger(ZorBaseTrigger& trigger);
    // Removes this instance; nothing when its class is not registered or another instance of
    // its class is.
    void unregisterTrigger(ZorBaseTrigger& trigger);
    bool isTriggerTypeRegistered(const ZorBaseTrigger& trigger) const;

    int count() const { return static_cast<int>(triggers_.size()); }
    ZorBaseTrigger& at(int position) const { return *triggers_.at(position); }

  private:
    std::vector<ZorBaseTrigger*> triggers_;
};

// The process-wide registry.
ZorTriggerRegistry& zorTriggerRegistry();

// Attaches (detaches) every registered trigger to the model, in registry order, re-reading the
// length before each step; an exception of one trigger leaves at once. Tells the model's
// observer which trigger class is attaching ("attach" / "detach" notes).
void zorAttachAll(const ZorTriggerRegistry& registry, VelModel model);
void zorDetachAll(const ZorTriggerRegistry& registry, VelModel model);

// Registers a fixed group of triggers for its lifetime: constructed after the group's triggers
// (declare it as the group's last member), it registers them in the given order; destroyed
// before them, it unregisters them in the same order.
class ZorEnrolment {
  public:
    ZorEnrolment(ZorTriggerRegistry& registry, std::vector<ZorBaseTrigger*> triggers);
    ~ZorEnrolment();
    ZorEnrolment(const ZorEnrolment&) = delete;
    ZorEnrolment& operator=(const ZorEnrolment&) = delete;

  private:
    ZorTriggerRegistry& registry_;
    std::vector<ZorBaseTrigger*> triggers_;
};
