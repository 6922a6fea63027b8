// The command mode (and the schema generation) read from a table, record or field: the rules' guard
// reads it at the start of nearly every handler, so it follows the internal pointers (no reference
// taken) rather than making a handle at each step.
#include "VelImpl.h"

using vel_detail::Access;
using vel_detail::ModelImpl;
using vel_detail::TableImpl;

namespace {

int commandModeOf(const TableImpl* table) {
    const ModelImpl* model = table ? vel_detail::modelOf(*table) : nullptr;
    return model ? model->commandMode : 0;
}

}  // namespace

int VelTable::doCommandMode() const {
    return commandModeOf(impl_.get());
}

qint64 VelTable::schemaGeneration() const {
    const ModelImpl* model = impl_ ? vel_detail::modelOf(*impl_) : nullptr;
    return model ? model->schemaGeneration : 0;
}

int VelRecord::doCommandMode() const {
    return impl_ ? commandModeOf(impl_->table.get()) : 0;
}

int VelField::doCommandMode() const {
    return record_.doCommandMode();
}
