// The command mode read from a table, record or field: the rules' guard reads it at the start of
// nearly every handler, so it follows the internal pointers (one weak reference taken) rather
// than making a handle at each step.
#include "VelImpl.h"

using vel_detail::Access;
using vel_detail::ModelImpl;
using vel_detail::TableImpl;

namespace {

int commandModeOf(const TableImpl* table) {
    if (!table) return 0;
    const std::shared_ptr<ModelImpl> model = table->model.lock();
    return model ? model->commandMode : 0;
}

}  // namespace

int VelTable::doCommandMode() const {
    return commandModeOf(impl_.get());
}

int VelRecord::doCommandMode() const {
    return impl_ ? commandModeOf(impl_->table.get()) : 0;
}

int VelField::doCommandMode() const {
    return record_.doCommandMode();
}
