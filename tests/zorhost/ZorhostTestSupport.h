// Small fixtures for the runner's tests: models from JSON text, and handlers that do what a
// test tells them.
#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <functional>

#include "input/JsonInput.h"
#include "input/ProjectFile.h"
#include "vel/vel.h"
#include "views/ProjectWriter.h"

namespace zorhosttest {

// A model read from project JSON text as the runner reads a file; a bad text fails the test with
// the reader's message.
inline VelModel modelFrom(const char* json) {
    try {
        return zorhost::readProjectText(QByteArray(json), QStringLiteral("test.json"));
    } catch (const zorhost::RunnerError& e) {
        ADD_FAILURE() << e.message().toStdString();
        return VelModel();
    }
}

// The message that reading the project text gives, or "" when it reads.
inline QString projectError(const QByteArray& json) {
    try {
        zorhost::readProjectText(json, QStringLiteral("p.json"));
    } catch (const zorhost::RunnerError& e) {
        return e.message();
    }
    return QString();
}

inline QString text(const VelModel& model) {
    return QString::fromUtf8(zorhost::writeProject(model));
}

// Passes allow on by reference, so the action can refuse the write by setting it to false, or
// throw. The unnamed bool is not handed to the action. An action must be given, since calling an
// empty std::function throws.
class BeforeUpdate : public VelBeforeUpdateFieldImpl {
  public:
    using Action = std::function<void(const VelField&, const QVariant&, bool&)>;
    explicit BeforeUpdate(Action action) : action_(std::move(action)) {}

  protected:
    void doBeforeUpdateField(const VelField& field, const QVariant& newValue, bool,
                             bool& allow) override {
        action_(field, newValue, allow);
    }

  private:
    Action action_;
};

// Runs the action on each call; the action may edit the record further, which sets off more
// handlers inside this one.
class AfterUpdate : public VelAfterUpdateFieldImpl {
  public:
    using Action = std::function<void(const VelField&, bool)>;
    explicit AfterUpdate(Action action) : action_(std::move(action)) {}

  protected:
    void doAfterUpdateField(const VelField& field, bool flag) override { action_(field, flag); }

  private:
    Action action_;
};

// Gives the same answer for each record and overwrites whatever allow held before the call.
class BeforeInsert : public VelBeforeInsertRecordImpl {
  public:
    explicit BeforeInsert(bool allow) : allow_(allow) {}

  protected:
    void doBeforeInsertRecord(int, const VelRecord&, bool& allow) override { allow = allow_; }

  private:
    bool allow_;
};

// Hands the inserted record to the action, which must not be empty.
class AfterInsert : public VelAfterInsertRecordImpl {
  public:
    using Action = std::function<void(const VelRecord&)>;
    explicit AfterInsert(Action action) : action_(std::move(action)) {}

  protected:
    void doAfterInsertRecord(const VelRecord& record) override { action_(record); }

  private:
    Action action_;
};

// Leaves the record alone, so a delete that reaches this handler causes no further edits through
// it.
class AfterDelete : public VelAfterDeleteRecordImpl {
  protected:
    void doAfterDeleteRecord(const VelRecord&) override {}
};

// Answers each move with the fixed value, whatever the table and the two positions are.
class BeforeMove : public VelBeforeMoveRecordImpl {
  public:
    explicit BeforeMove(bool allow) : allow_(allow) {}

  protected:
    void doBeforeMoveRecord(const VelTable&, int, int, bool& allow) override { allow = allow_; }

  private:
    bool allow_;
};

}  // namespace zorhosttest
