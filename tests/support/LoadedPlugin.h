// The built plug-in, loaded as a host loads it (dlopen, its three entry points by name), and the
// bindings its triggers make, each with the trigger class that made it.
//
// The plug-in exports nothing but its entry points; which trigger made a binding is known from
// the note that the registry's walk gives the model's observer before each trigger attaches.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "framework/ZorEntryPoints.h"
#include "support/Render.h"
#include "vel/vel.h"

namespace zortest {

// A binding and the trigger that was attaching when it was made.
struct TriggerBinding {
    QString trigger;
    QString binding;  // as renderBinding gives it
};

class LoadedPlugin {
  public:
    LoadedPlugin() {
        handle_ = dlopen(ZOR_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle_, nullptr) << dlerror();
        if (!handle_) return;
        attach_ = reinterpret_cast<ZorAttachTriggersFn>(dlsym(handle_, "attachTriggers"));
        detach_ = reinterpret_cast<ZorDetachTriggersFn>(dlsym(handle_, "detachTriggers"));
        EXPECT_TRUE(attach_ && detach_);
    }
    ~LoadedPlugin() {
        if (handle_) dlclose(handle_);
    }
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    bool loaded() const { return attach_ && detach_; }

    // Attaches every trigger and gives the bindings made, in order, with their triggers; also
    // remembers them, so that bindings left later can be named by trigger.
    std::vector<TriggerBinding> attach(VelModel model) {
        Attribution observer(model);
        VelObserver* previous = model.observer();
        model.setObserver(&observer);
        attach_(model);
        model.setObserver(previous);
        triggers_ = observer.triggers();
        const std::vector<VelBindingInfo> all = model.bindings();
        std::vector<TriggerBinding> made;
        for (size_t i = 0; i < all.size(); ++i) {
            TriggerBinding binding{observer.triggerAt(static_cast<int>(i)), renderBinding(all[i])};
            made.push_back(binding);
            known_.push_back(binding);
        }
        return made;
    }

    // The trigger classes in registry order, as the last attach walked them.
    const QStringList& triggers() const { return triggers_; }

    // Detaches every trigger and gives the bindings left, each with the trigger that made it
    // ("?" for one that no attach made).
    std::vector<TriggerBinding> detach(VelModel model) {
        detach_(model);
        std::vector<TriggerBinding> left;
        for (const VelBindingInfo& info : model.bindings()) {
            const QString binding = renderBinding(info);
            QString trigger = QStringLiteral("?");
            for (const TriggerBinding& made : known_) {
                if (made.binding == binding) trigger = made.trigger;
            }
            left.push_back(TriggerBinding{trigger, binding});
        }
        return left;
    }

  private:
    // Marks, at each "attach" note, where the next trigger's bindings begin.
    class Attribution : public VelObserver {
      public:
        explicit Attribution(VelModel model) : model_(std::move(model)) {}
        void onNote(const QString& topic, const QString& text) override {
            if (topic == QLatin1String("attach")) starts_.emplace_back(model_.bindingCount(), text);
        }
        QStringList triggers() const {
            QStringList names;
            for (const auto& start : starts_) names << start.second;
            return names;
        }
        QString triggerAt(int position) const {
            QString trigger = QStringLiteral("?");
            for (const auto& start : starts_) {
                if (start.first <= position) trigger = start.second;
            }
            return trigger;
        }

      private:
        VelModel model_;
        std::vector<std::pair<int, QString>> starts_;
    };

    void* handle_ = nullptr;
    ZorAttachTriggersFn attach_ = nullptr;
    ZorDetachTriggersFn detach_ = nullptr;
    std::vector<TriggerBinding> known_;
    QStringList triggers_;
};

}  // namespace zortest
