// An answer about a model's structure (whether a table exists, which fields a table has), worked
// out once per schema generation rather than on every edit. Generations are unique in the
// process, so one cache serves every model: the answer is worked out again whenever the model
// asked about, or its structure, is another than last time. A table whose model is gone has no
// generation: the answer is then worked out every time.
//
// Holds no handles, so that a cached answer never keeps a closed project's tables alive.
#pragma once

#include <QtGlobal>

#include "vel/VelTable.h"

template <typename T>
class ZorSchemaCache {
  public:
    // compute() gives the answer for the table's model as it is now. With a key (a table's
    // schema, say), the answer is also worked out again when the key is another than last time.
    template <typename Compute>
    const T& get(const VelTable& table, Compute compute, const void* key = nullptr) {
        const qint64 generation = table.schemaGeneration();
        if (generation == 0 || generation != generation_ || key != key_) {
            value_ = compute();
            generation_ = generation;
            key_ = key;
        }
        return value_;
    }

  private:
    qint64 generation_ = 0;
    const void* key_ = nullptr;
    T value_{};
};
