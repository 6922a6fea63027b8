// The platform's engine: record lists, the default expression engine, and initialisation.
#pragma once

#include <QString>

#include "ulm/UlmEngine.h"
#include "vel/VelRecord.h"

class VelEngine {
  public:
    VelRecordList createRecordList() const { return VelRecordList(); }
    // The process-wide expression engine that evalExpr, expression fields and calculated fields
    // use; the common-core library registers its names on it.
    UlmEngine& defaultUlmEngine() const;
};

// The engine of that name (every name gives the one engine of this host).
VelEngine velEngine(const QString& name = QString());

// The largest bound on nested events. Each level of a cascade takes stack: about 1 KiB in an
// optimised build (8,000 levels fill the 8 MiB of a main thread), about 2.5 KiB with
// AddressSanitizer. setMaxEventDepth and initEngine keep
// the bound within this; short of the bound, a handler call is also refused when the thread's
// own stack (a host may call from a thread of 1 MiB) is nearly used up.
constexpr int velMaxEventDepthLimit = 4000;

// Initialises the engine from a text of "Name=Value" settings separated by ";" or new lines.
// Known: "MaxEventDepth" (the depth bound of models made afterwards, at most
// velMaxEventDepthLimit: a larger value applies the limit). Unknown names are ignored.
// Returns a text listing the settings applied ("MaxEventDepth=500").
namespace vel {
QString initEngine(const QString& text);
}
int velDefaultMaxEventDepth();

// Where a record's expressions find their names: the record's fields (letter case ignored).
// Callers that add names of their own (macros, variables) derive it.
class VelRecordScope : public UlmScope {
  public:
    explicit VelRecordScope(VelRecord record) : record_(std::move(record)) {}
    const VelRecord& record() const { return record_; }
    bool resolve(const QString& name, UlmData& value) const override;

  private:
    VelRecord record_;
};
