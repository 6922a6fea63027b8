// The handler bases: raw platform pointers become handles before a handler sees them.
#include "VelImpl.h"

// Wraps the raw pointers that event dispatch passes in handles and forwards the call to the
// matching do-method. The allow flag goes through by reference, so a refusal set there reaches the
// dispatch loop, which stops at the first one. A field pointer refers to a FieldRef on the
// dispatcher's stack and is valid during the call alone.
void VelAfterUpdateFieldImpl::onAfterUpdateField(IVelField* field, bool flag) {
    doAfterUpdateField(VelField(field), flag);
}

void VelBeforeUpdateFieldImpl::onBeforeUpdateField(IVelField* field, const QVariant& newValue,
                                                   bool flag, bool& allow) {
    doBeforeUpdateField(VelField(field), newValue, flag, allow);
}

void VelAfterInsertRecordImpl::onAfterInsertRecord(IVelRecord* record) {
    doAfterInsertRecord(VelRecord(record));
}

void VelBeforeInsertRecordImpl::onBeforeInsertRecord(int position, IVelRecord* record,
                                                     bool& allow) {
    doBeforeInsertRecord(position, VelRecord(record), allow);
}

void VelAfterDeleteRecordImpl::onAfterDeleteRecord(IVelRecord* record) {
    doAfterDeleteRecord(VelRecord(record));
}

void VelBeforeMoveRecordImpl::onBeforeMoveRecord(IVelTable* table, int from, int to, bool& allow) {
    doBeforeMoveRecord(VelTable(table), from, to, allow);
}
