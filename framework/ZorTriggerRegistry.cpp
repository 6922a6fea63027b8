/*
 * Keeps an ordered list of trigger pointers, one per dynamic class, and walks it to attach or
 * detach them all. Registration refuses a second trigger of a class, while removal goes by
 * address. ZorEnrolment ties a group's registration to its own lifetime, and walk gives both
 * directions the same order and observer notes.
 */
#include "framework/ZorTriggerRegistry.h"

#include <typeinfo>

#include "framework/ZorException.h"
#include "pax/PaxUtils.h"

void ZorTriggerRegistry::registerTrigger(ZorBaseTrigger& trigger) {
    if (isTriggerTypeRegistered(trigger)) {
        throw ZorException(QStringLiteral("%1重复注册!").arg(pax::demangle(typeid(trigger).name())),
                           -1);
    }
    triggers_.push_back(&trigger);
}

void ZorTriggerRegistry::unregisterTrigger(ZorBaseTrigger& trigger) {
    if (!isTriggerTypeRegistered(trigger)) return;
    for (auto it = triggers_.begin(); it != triggers_.end(); ++it) {
        if (*it == &trigger) {
            triggers_.erase(it);
            return;
        }
    }
}

bool ZorTriggerRegistry::isTriggerTypeRegistered(const ZorBaseTrigger& trigger) const {
    for (const ZorBaseTrigger* entry : triggers_) {
        // Dereferencing makes typeid report the dynamic class, so a subclass counts as different
        // from its base.
        if (typeid(*entry) == typeid(trigger)) return true;
    }
    return false;
}

ZorTriggerRegistry& zorTriggerRegistry() {
    static ZorTriggerRegistry registry;  // one-time, thread-safe initialisation
    return registry;
}

namespace {
template <class Step>
void walk(const ZorTriggerRegistry& registry, const VelModel& model, const char* topic, Step step) {
    // An index stays usable if a step makes the vector reallocate; an iterator would not.
    for (int position = 0; position < registry.count(); ++position) {
        ZorBaseTrigger& trigger = registry.at(position);
        if (model.observer()) {
            model.note(QString::fromLatin1(topic), pax::demangle(typeid(trigger).name()));
        }
        step(trigger);
    }
}
}  // namespace

void zorAttachAll(const ZorTriggerRegistry& registry, VelModel model) {
    walk(registry, model, "attach", [&](ZorBaseTrigger& trigger) { trigger.attach(model); });
}

void zorDetachAll(const ZorTriggerRegistry& registry, VelModel model) {
    walk(registry, model, "detach", [&](ZorBaseTrigger& trigger) { trigger.detach(model); });
}

ZorEnrolment::ZorEnrolment(ZorTriggerRegistry& registry, std::vector<ZorBaseTrigger*> triggers)
    : registry_(registry) {
    // The destructor does not run when a constructor throws, so the undoing has to happen here.
    // triggers_ receives a trigger only after it was accepted: if the second of three is refused,
    // just the first is unregistered.
    try {
        for (ZorBaseTrigger* trigger : triggers) {
            registry_.registerTrigger(*trigger);
            triggers_.push_back(trigger);
        }
    } catch (...) {
        // A refused registration leaves no entry of this group behind to dangle.
        for (ZorBaseTrigger* trigger : triggers_) registry_.unregisterTrigger(*trigger);
        throw;
    }
}

ZorEnrolment::~ZorEnrolment() {
    for (ZorBaseTrigger* trigger : triggers_) registry_.unregisterTrigger(*trigger);
}
