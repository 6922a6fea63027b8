// The data platform's exception.
//
// Error policy of the platform: every misuse (a field the table lacks, a write to a calculated
// field, a value that does not convert, a duplicate id, events nested past the bound, an
// unbalanced endUpdate) throws VelException with a message that names the table and field or
// record concerned. Nothing is changed by an operation that throws before it stores.
#pragma once

#include "pax/PaxException.h"

class VelException : public PaxException {
  public:
    explicit VelException(const QString& message) : PaxException(message, -1) {}
};
