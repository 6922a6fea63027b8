/*
 * Refuses every iid and nulls the caller's pointer; derived classes override it.
 */
#include "pax/PaxInterface.h"

int PaxNoRefInterfaceObject::_QueryInterface(PaxIID, void** object) {
    if (object) *object = nullptr;
    return -1;
}
