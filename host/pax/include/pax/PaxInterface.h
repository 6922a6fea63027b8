// Interface objects of the host libraries.
//
// IPaxInterface is the reference-counted interface that the host libraries hand each other
// across library boundaries. PaxNoRefInterfaceObject is its non-counting implementation base:
// AddRef and Release only report a count and never destroy the object, so an object that
// derives it is owned by whoever created it (for handlers: their trigger), never by the
// holders of its interface.
#pragma once

#include <cstdint>

// Interface identifiers are plain integers in this host.
using PaxIID = std::uint32_t;
constexpr PaxIID kPaxIIDUnknown = 0;

class IPaxInterface {
  public:
    virtual int QueryInterface(PaxIID iid, void** object) = 0;
    virtual int AddRef() = 0;
    virtual int Release() = 0;

  protected:
    ~IPaxInterface() = default;
};

class PaxNoRefInterfaceObject {
  public:
    virtual ~PaxNoRefInterfaceObject() = default;

  protected:
    // Returns 0 and sets *object when this object implements iid; -1 otherwise.
    virtual int _QueryInterface(PaxIID iid, void** object);
    // Inert: never frees the object. Return -1, meaning "not counted".
    virtual int _AddRef() { return -1; }
    virtual int _Release() { return -1; }
};
