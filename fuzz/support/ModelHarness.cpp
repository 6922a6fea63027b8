/*
 * Draws random edits that fit the model as it stands, applies them one at a time through the
 * runner, and looks for broken promises after each one. An EditSession holds the model, the
 * attached plug-in, the runner and an optional refuser whose handlers share one Refusals object.
 * Its constructor opens, attaches and binds; apply then compares the model before and after a
 * rejected edit, and finish must come last because it detaches. runSequence drives a whole list
 * through a fresh session. shrinkSequence can then cut a failing list down with any predicate, and
 * editScriptText writes it out for replay.
 */
#include "ModelHarness.h"

#include <QHash>
#include <QJsonDocument>
#include <QStringList>
#include <algorithm>
#include <set>

#include "input/Address.h"
#include "input/EditScript.h"
#include "input/JsonInput.h"
#include "input/ProjectFile.h"
#include "run/PluginSession.h"
#include "run/Routines.h"
#include "run/Runner.h"
#include "run/Trace.h"
#include "vel/vel.h"
#include "views/ProjectWriter.h"

namespace zorfuzz {

using zorhost::fieldAddress;
using zorhost::tableAddress;

// With one option or none it consumes no byte. Otherwise the bytes are read high byte first and
// reduced modulo n: for n = 300, bytes 1 and 45 make 301, which gives 1. Two bytes reach 65535 at
// most, so options beyond that are not drawn.
int ByteChoices::below(int n) {
    if (n <= 1) return 0;
    unsigned value = 0;
    const int bytes = n > 256 ? 2 : 1;
    for (int i = 0; i < bytes; ++i) {
        value <<= 8;
        // The shift above happens even when the data has run out, so a missing low byte counts as
        // 0: a lone last byte 1 with n = 300 makes 256.
        if (at_ < size_) value |= data_[at_++];
    }
    return static_cast<int>(value % static_cast<unsigned>(n));
}

namespace {

// The tables an edit may name: every top-level table, and the nested tables of its records.
struct Place {
    QString address;
    VelTable table;
};

// Lists each table with its address and a handle to it. Nested tables are followed one level down
// only, and are found through records, so an empty table contributes just itself.
std::vector<Place> places(const VelModel& model) {
    std::vector<Place> found;
    for (int d = 0; d < model.databaseCount(); ++d) {
        const VelDatabase database = model[d];
        for (int t = 0; t < database.tables().count(); ++t) {
            const VelTable table = database.tables()[t];
            found.push_back(Place{table.fullName(), table});
            // Only the first four records are searched for nested tables, which bounds the list,
            // rebuilt for each edit that does not come from the pool.
            for (int i = 0; i < table.recordCount() && i < 4; ++i) {
                for (int f = 0; f < table[i].fieldCount(); ++f) {
                    const VelField field = table[i].field(f);
                    if (field.fieldKind() != vfkTable) continue;
                    found.push_back(
                        Place{fieldAddress(table.fullName(), table[i].id(), field.fieldName()),
                              field.asTable()});
                }
            }
        }
    }
    return found;
}

// The list must not be empty: below gives 0 for zero options, and from[0] would then read past the
// end. The result refers into the list, so the list has to outlive it.
template <typename T>
const T& pick(Choices& choices, const std::vector<T>& from) {
    return from[static_cast<size_t>(choices.below(static_cast<int>(from.size())))];
}

// A value for a field of that type: mostly one the column already holds (so that rules about
// equal names and codes are reached), sometimes an edge, now and then one of the wrong type.
QJsonValue randomValue(Choices& choices, const VelTable& table, int field, VelDataType type) {
    // One roll decides the kind of value: 0-34 copies from the column, 35-39 gives null, 40-43
    // takes from the mixed list, and 44-99 takes an edge value of the field's type.
    const int roll = choices.below(100);
    if (roll < 35 && table.recordCount() > 0) {
        // The copy comes from a random record of the same table, which may be the very record
        // being edited.
        const VelField other = table[choices.below(table.recordCount())].field(field);
        if (!other.isNull()) {
            switch (type) {
                case VelDataType::Boolean:
                    return other.asBoolean();
                case VelDataType::Integer:
                    // JSON numbers are doubles here, so an integer beyond 2^53 in magnitude may be
                    // rounded on the way.
                    return static_cast<double>(other.asInt64());
                case VelDataType::Float:
                    return other.asFloat();
                case VelDataType::String:
                    return other.asString();
            }
        }
    }
    // A roll under 35 also lands here when the table has no records or the chosen cell is null, so
    // nulls are more frequent than 5 in 100 on sparse tables.
    if (roll < 40) return QJsonValue(QJsonValue::Null);
    if (roll < 44) {  // of the wrong type
        // The list is not matched against the field's type: for a String field "x" is an ordinary
        // value, and for a Float field 1.5 is.
        static const std::vector<QJsonValue> wrong = {QJsonValue(QStringLiteral("x")), 1.5,
                                                      QJsonValue(true), 1e300};
        return pick(choices, wrong);
    }
    switch (type) {
        case VelDataType::Boolean:
            return choices.chance(50);
        case VelDataType::Integer: {
            // Includes both ends of the 32-bit signed range and, with 1e12, a whole number well
            // outside it.
            static const std::vector<double> ints = {
                0, 1, 2, 3, -1, 100, 1000, 2147483647, -2147483648.0, 1e12};
            return pick(choices, ints);
        }
        case VelDataType::Float: {
            static const std::vector<double> floats = {0,    1,    2.5,   -3,     0.1,
                                                       1e-9, 1e15, 1e308, -1e308, 1234.5678};
            return pick(choices, floats);
        }
        case VelDataType::String: {
            static const std::vector<QString> texts = {QString(),
                                                       QStringLiteral("A"),
                                                       QStringLiteral("010101001"),
                                                       QStringLiteral("1#住宅楼"),
                                                       QStringLiteral("QDL"),
                                                       QStringLiteral("2*QDL"),
                                                       QStringLiteral("F1+F2"),
                                                       QStringLiteral("inf"),
                                                       QStringLiteral("nan"),
                                                       QStringLiteral("{\"a\":1}"),
                                                       QStringLiteral("a;b|c")};
            return pick(choices, texts);
        }
    }
    return QJsonValue(QJsonValue::Null);
}

// The names come from the table being edited, so an expression can refer to its own field. With a
// field called Qty, the third form gives "(Qty+1)/2".
QString randomExpression(Choices& choices, const VelTable& table) {
    const VelFieldSchemas fields = table.tableSchema().fieldSchemas();
    if (choices.chance(30) && fields.count() > 0) {
        const QString name = fields[choices.below(fields.count())].name();
        static const QStringList forms = {QStringLiteral("%1"), QStringLiteral("%1*2"),
                                          QStringLiteral("(%1+1)/2"), QStringLiteral("%1+QDL")};
        return forms[choices.below(forms.size())].arg(name);
    }
    // Well-formed formulas are mixed with ones that break in different ways: a sum with no right
    // side, a division by zero, a product beyond the range of a double and a name meant not to
    // exist.
    static const QStringList texts = {QString(),
                                      QStringLiteral("1"),
                                      QStringLiteral("2.5*4"),
                                      QStringLiteral("QDL"),
                                      QStringLiteral("2*QDL"),
                                      QStringLiteral("1+"),
                                      QStringLiteral("0^-1"),
                                      QStringLiteral("1e308*10"),
                                      QStringLiteral("FRound(1.005,2)"),
                                      QStringLiteral("RMBNum(25000)"),
                                      QStringLiteral("If(1>0,3,4)"),
                                      QStringLiteral("1/0"),
                                      QStringLiteral("NoSuchName*3"),
                                      QStringLiteral("qdl+1"),
                                      QStringLiteral("'a'&'b'")};
    return texts[choices.below(texts.size())];
}

}  // namespace

std::vector<QJsonObject> sampleEdits() {
    std::vector<QJsonObject> edits;
    // A root that is not an array turns into an empty array, so the pool comes back empty and
    // randomEdit then draws only its own edits.
    const QJsonValue script =
        zorhost::readJsonRoot(QStringLiteral(ZOR_SOURCE_DIR "/examples/sample-edits.json"));
    for (const QJsonValue& edit : script.toArray()) {
        QJsonObject object = edit.toObject();
        object.remove(QStringLiteral("comment"));
        edits.push_back(object);
    }
    return edits;
}

QJsonObject randomEdit(const VelModel& model, Choices& choices,
                       const std::vector<QJsonObject>& pool) {
    // The emptiness test comes first, so with no pool no choice is spent here and a byte input
    // decodes straight into the steps below.
    if (!pool.empty() && choices.chance(30)) {
        QJsonObject edit = pick(choices, pool);
        if (choices.chance(25)) {
            const QStringList& routines = zorhost::knownRoutines();
            edit.insert(QStringLiteral("failRoutine"), routines[choices.below(routines.size())]);
        }
        return edit;
    }
    // The places are gathered afresh because earlier edits may have added or removed records and
    // their nested tables. The model needs at least one table, as pick cannot take from an empty
    // list.
    const std::vector<Place> all = places(model);
    const Place& place = pick(choices, all);
    const VelTable& table = place.table;
    QJsonObject edit;
    // Gives the id of an existing record, except on an empty table or in about 4 draws of 100,
    // where a fixed number stands in for a record that is not there.
    auto recordId = [&]() -> int {
        if (table.recordCount() == 0 || choices.chance(4)) return 999999;
        return table[choices.below(table.recordCount())].id();
    };
    const int op = choices.below(100);
    const VelFieldSchemas fields = table.tableSchema().fieldSchemas();
    // The field is drawn from the whole schema, nested tables and calculated fields included, so
    // edits aimed at unsuitable fields come up too. In a table without fields, rolls 0-49 fall
    // through to insert.
    if (op < 50 && fields.count() > 0) {
        // set or setExpr of a field that holds values (now and then a missing one)
        const int f = choices.below(fields.count());
        const VelFieldSchema field = fields[f];
        // The operation mostly suits the field, but about a fifth of the edits to expression
        // fields set a plain value, and about a twentieth of those to other fields set an
        // expression.
        const bool expression =
            field.fieldKind() == vfkExpression ? !choices.chance(20) : choices.chance(5);
        edit.insert(QStringLiteral("op"),
                    expression ? QStringLiteral("setExpr") : QStringLiteral("set"));
        edit.insert(QStringLiteral("table"), place.address);
        edit.insert(QStringLiteral("id"), recordId());
        edit.insert(QStringLiteral("field"),
                    choices.chance(3) ? QStringLiteral("NoSuchField") : field.name());
        edit.insert(QStringLiteral("value"),
                    expression ? QJsonValue(randomExpression(choices, table))
                               : randomValue(choices, table, f, field.dataType()));
        if (choices.chance(10)) edit.insert(QStringLiteral("flag"), false);
    } else if (op < 62) {
        edit.insert(QStringLiteral("op"), QStringLiteral("insert"));
        edit.insert(QStringLiteral("table"), place.address);
        QJsonObject values;
        for (int f = 0; f < fields.count(); ++f) {
            const int kind = fields[f].fieldKind();
            // Each remaining field is given with a 40 percent chance, so an insert usually leaves
            // some out. Nested tables and calculated fields are passed over before a choice is
            // spent on them.
            if (kind == vfkTable || kind == vfkCalculated || !choices.chance(40)) continue;
            values.insert(fields[f].name(),
                          kind == vfkExpression
                              ? QJsonValue(randomExpression(choices, table))
                              : randomValue(choices, table, f, fields[f].dataType()));
        }
        if (choices.chance(20)) values.insert(QStringLiteral("$id"), recordId());
        edit.insert(QStringLiteral("values"), values);
        if (choices.chance(40))
            edit.insert(QStringLiteral("at"), choices.below(table.recordCount() + 1));
    } else if (op < 70) {
        edit.insert(QStringLiteral("op"), QStringLiteral("delete"));
        edit.insert(QStringLiteral("table"), place.address);
        edit.insert(QStringLiteral("id"), recordId());
    } else if (op < 78) {
        edit.insert(QStringLiteral("op"), QStringLiteral("move"));
        edit.insert(QStringLiteral("table"), place.address);
        // Both positions run from 0 to the record count inclusive. With 3 records a 3 can come up,
        // one past the last record, so moves out of range are tried as well.
        edit.insert(QStringLiteral("from"), choices.below(table.recordCount() + 1));
        edit.insert(QStringLiteral("to"), choices.below(table.recordCount() + 1));
    } else if (op < 84) {
        // These batch edits are drawn without looking at whether an update is open, so an end or a
        // cancel can come without a begin, and begins can pile up.
        edit.insert(QStringLiteral("op"), QStringLiteral("beginUpdate"));
    } else if (op < 88) {
        edit.insert(QStringLiteral("op"), QStringLiteral("endUpdate"));
    } else if (op < 92) {
        edit.insert(QStringLiteral("op"), QStringLiteral("cancelUpdate"));
    } else if (op < 96) {
        edit.insert(QStringLiteral("op"), QStringLiteral("commandMode"));
        edit.insert(QStringLiteral("value"), choices.chance(60) ? 0 : 1);
    } else {
        edit.insert(QStringLiteral("op"), QStringLiteral("tableTag"));
        edit.insert(QStringLiteral("table"), place.address);
        static const std::vector<int> tags = {0, 1, 2, 1000};
        edit.insert(QStringLiteral("value"), pick(choices, tags));
    }
    // Applies to whichever operation was chosen above, batch edits and mode changes included.
    if (choices.chance(20)) {
        const QStringList& routines = zorhost::knownRoutines();
        edit.insert(QStringLiteral("failRoutine"), routines[choices.below(routines.size())]);
    }
    return edit;
}

namespace {

// The decision of the test's refuser: a share of the events of an edit, by the edit's text.
struct Refusals {
    int percent = 0;
    std::uint64_t salt = 0;
    std::uint64_t edit = 0;  // the hash of the edit's text
    std::uint64_t event = 0;
    bool fired = false;
    // The answer depends only on the salt, the edit's hash and the number of the event within the
    // edit, which counts from 1. The shifts and multiplications spread the bits so that
    // neighbouring events get unrelated answers.
    bool refuse() {
        std::uint64_t x = salt ^ edit ^ (0x9E3779B97F4A7C15ULL * ++event);
        x ^= x >> 30;
        x *= 0xBF58476D1CE4E5B9ULL;
        x ^= x >> 27;
        x *= 0x94D049BB133111EBULL;
        x ^= x >> 31;
        // The remainder runs from 0 to 99, so a percent of 25 refuses on 0-24, 0 refuses nothing
        // and 100 refuses everything.
        const bool no = percent > 0 && static_cast<int>(x % 100) < percent;
        // Stays set once any event is refused, until apply clears it for the next edit.
        fired |= no;
        return no;
    }
};

// This handler and the two after it differ only in the event they take. They hold a reference to
// one Refusals, so updates, inserts and moves within an edit share a single event count.
class RefuseUpdate : public VelBeforeUpdateFieldImpl {
  public:
    explicit RefuseUpdate(Refusals& refusals) : refusals_(refusals) {}

  protected:
    void doBeforeUpdateField(const VelField&, const QVariant&, bool, bool& allow) override {
        // An event that arrives already refused is left alone and not counted, so fired tells of
        // the refuser's own decisions and not of the plug-in's.
        if (allow && refusals_.refuse()) allow = false;
    }

  private:
    Refusals& refusals_;
};

class RefuseInsert : public VelBeforeInsertRecordImpl {
  public:
    explicit RefuseInsert(Refusals& refusals) : refusals_(refusals) {}

  protected:
    void doBeforeInsertRecord(int, const VelRecord&, bool& allow) override {
        if (allow && refusals_.refuse()) allow = false;
    }

  private:
    Refusals& refusals_;
};

class RefuseMove : public VelBeforeMoveRecordImpl {
  public:
    explicit RefuseMove(Refusals& refusals) : refusals_(refusals) {}

  protected:
    void doBeforeMoveRecord(const VelTable&, int, int, bool& allow) override {
        if (allow && refusals_.refuse()) allow = false;
    }

  private:
    Refusals& refusals_;
};

}  // namespace

struct EditSession::State {
    State(const QString& pluginPath, const QJsonValue& projectValue, int refusalPercent,
          std::uint64_t salt)
        : session(pluginPath, QString()), project(projectValue) {
        refusals.percent = refusalPercent;
        refusals.salt = salt;
        // The order matters: the model must be open before the runner is built on it, and the
        // plug-in is attached before the refuser so that its handlers are bound first.
        session.open(zorhost::readProject(project, zorhost::JsonSource(QStringLiteral("project")),
                                          zorhost::JsonPlace()));
        runner = std::make_unique<zorhost::Runner>(session.model(), trace);
        session.attach(&trace, &trace);
        if (refusalPercent > 0) bindRefuser(true);
    }
    // Binds (or unbinds) the refuser to every table of every database, after the plug-in.
    void bindRefuser(bool bind) {
        // Binding and unbinding walk the same tables and fields with the same handlers. Keep the
        // two branches matched, or finish will report the refuser's own bindings as left over.
        VelModel model = session.model();
        for (int d = 0; d < model.databaseCount(); ++d) {
            const VelDatabase database = model[d];
            for (int t = 0; t < database.tables().count(); ++t) {
                const VelTable table = database.tables()[t];
                const QString db = database.name();
                const QString name = table.fullName();
                const VelFieldSchemas fields = table.tableSchema().fieldSchemas();
                for (int f = 0; f < fields.count(); ++f) {
                    if (bind)
                        model.bindBeforeUpdate(db, name, fields[f].name(), &update, QString());
                    else
                        model.unbindBeforeUpdate(db, name, fields[f].name(), &update);
                }
                if (bind) {
                    model.bindBeforeInsert(db, name, &insert);
                    model.bindBeforeMove(db, name, &move);
                } else {
                    model.unbindBeforeInsert(db, name, &insert);
                    model.unbindBeforeMove(db, name, &move);
                }
            }
        }
    }
    // Members are destroyed in reverse order. The refuser's parts stand before the session because
    // the model is given pointers to the handlers, and refusals stands first because the handlers
    // refer to it.
    Refusals refusals;
    RefuseUpdate update{refusals};
    RefuseInsert insert{refusals};
    RefuseMove move{refusals};
    zorhost::PluginSession session;
    zorhost::Trace trace;
    QJsonValue project;
    // Declared last so that it is destroyed first, while the session whose model it was built on
    // still exists.
    std::unique_ptr<zorhost::Runner> runner;
};

EditSession::EditSession(const QString& pluginPath, const QJsonValue& project, int refusalPercent,
                         std::uint64_t salt)
    : state_(std::make_unique<State>(pluginPath, project, refusalPercent, salt)) {}

bool EditSession::lastRefusedByTest() const {
    return state_->refusals.fired;
}

EditSession::~EditSession() = default;

const VelModel& EditSession::model() const {
    return state_->session.model();
}

// An edit that cannot be read is returned as a problem straight away and enters none of the three
// counts.
QString EditSession::apply(const QJsonObject& edit, int number) {
    const VelModel& model = state_->session.model();
    std::vector<zorhost::Edit> parsed;
    try {
        parsed = zorhost::readEdits(QJsonArray{edit}, zorhost::JsonSource(QStringLiteral("edits")),
                                    zorhost::JsonPlace());
    } catch (const zorhost::RunnerError& e) {
        return QStringLiteral("edit %1 does not read: %2").arg(number).arg(e.message());
    }
    // The edit was read from an array of one, which says nothing of its place in the sequence, so
    // the caller's number is put in.
    parsed.front().number = number;
    // The hash covers the edit's text but not its number. When shrinkSequence drops earlier edits,
    // the later ones keep their hash and so their pattern of refusals. All three resets must come
    // before the runner applies the edit, since the handlers use them during that call.
    state_->refusals.edit = qHash(QJsonDocument(edit).toJson(QJsonDocument::Compact));
    state_->refusals.event = 0;
    state_->refusals.fired = false;
    const QByteArray before = zorhost::writeProject(model);
    const bool updateBefore = model.inUpdate();
    const int modeBefore = model.doCommandMode();
    const zorhost::EditOutcome outcome = state_->runner->apply(parsed.front());
    QStringList problems;
    // A successful edit may change the model, so only the invariants are checked for it. The
    // comparisons with the earlier state are for refused and failed edits.
    if (outcome.kind == zorhost::EditOutcome::Kind::Ok) {
        ++ok_;
    } else {
        ++(outcome.kind == zorhost::EditOutcome::Kind::Refused ? refused_ : failed_);
        const QByteArray after = zorhost::writeProject(model);
        if (after != before)
            problems << QStringLiteral("the %1 edit changed the model").arg(outcome.kindText());
        // The update state and the command mode are compared separately, so a change in them is
        // reported even if the written project is the same.
        if (model.inUpdate() != updateBefore)
            problems << QStringLiteral("the %1 edit changed whether an update is open")
                            .arg(outcome.kindText());
        if (model.doCommandMode() != modeBefore)
            problems
                << QStringLiteral("the %1 edit changed the command mode").arg(outcome.kindText());
    }
    // Compares the runner's own list of open updates with the model. If the list is empty while
    // the model is in an update, something other than the edits opened it or failed to close it.
    if (state_->runner->openUpdates().empty() && model.inUpdate())
        problems << QStringLiteral("an update is open that no edit began");
    const QString broken = checkInvariants(model, state_->project);
    if (!broken.isEmpty()) problems << broken;
    if (problems.isEmpty()) return QString();
    // The outcome's line comes first and each problem follows on a line of its own. One edit can
    // show several.
    return QStringLiteral("%1\n%2").arg(outcome.line(number), problems.join(QLatin1Char('\n')));
}

QString EditSession::finish() {
    VelModel model = state_->session.model();
    // A host closes a batch the user left open before it lets the model go.
    while (model.inUpdate()) model.cancelUpdate();
    try {
        state_->session.detach();
    } catch (const zorhost::RunnerError& e) {
        return e.message();
    }
    // The refuser was bound only for a percentage above 0. It has to go before the bindings are
    // listed, so that whatever remains there was left by the detach.
    if (state_->refusals.percent > 0) state_->bindRefuser(false);
    QStringList left;
    for (const VelBindingInfo& binding : model.bindings())
        left << binding.table + QLatin1Char('.') + binding.field + QLatin1Char(' ') +
                    binding.handlerClass;
    if (!left.isEmpty())
        return QStringLiteral("bindings left after detachTriggers: ") +
               left.join(QStringLiteral(", "));
    return checkInvariants(model, state_->project);
}

// Stops at the first problem and skips finish in that case. If the third edit breaks something,
// failedAt is 3; a problem found while detaching gives 0; a clean run keeps the default -1.
RunResult runSequence(const QString& pluginPath, const QJsonValue& project,
                      const std::vector<QJsonObject>& edits, int refusalPercent,
                      std::uint64_t salt) {
    EditSession session(pluginPath, project, refusalPercent, salt);
    for (size_t i = 0; i < edits.size(); ++i) {
        const QString problem = session.apply(edits[i], static_cast<int>(i + 1));
        if (!problem.isEmpty()) return RunResult{static_cast<int>(i + 1), problem};
    }
    const QString problem = session.finish();
    if (!problem.isEmpty()) return RunResult{0, problem};
    return RunResult{};
}

std::vector<QJsonObject> shrinkSequence(
    std::vector<QJsonObject> edits,
    const std::function<bool(const std::vector<QJsonObject>&)>& fails, int maxTries) {
    // Delta debugging (ddmin): try dropping chunks, halving the chunk size when none can go.
    int tries = 0;
    // Two chunks is the smallest useful split, since dropping a single chunk that held everything
    // would leave nothing to test.
    size_t chunks = 2;
    while (edits.size() >= 2 && tries < maxTries) {
        // Rounded up, so the last chunk may be shorter: 10 edits in 4 chunks give a size of 3 and
        // chunks of 3, 3, 3 and 1.
        const size_t size = (edits.size() + chunks - 1) / chunks;
        bool dropped = false;
        for (size_t start = 0; start < edits.size() && tries < maxTries; start += size) {
            std::vector<QJsonObject> rest(edits.begin(), edits.begin() + static_cast<long>(start));
            rest.insert(rest.end(),
                        edits.begin() + static_cast<long>(std::min(edits.size(), start + size)),
                        edits.end());
            ++tries;
            if (!rest.empty() && fails(rest)) {
                // The list is replaced only by one the predicate has just confirmed, so stopping
                // at any point, even on maxTries, still returns a failing sequence.
                edits = std::move(rest);
                // One chunk is gone, so one fewer keeps the chunk size about the same, and the
                // scan restarts on the shorter list. With 8 edits where only 3 and 6 matter,
                // halves fail to drop, then quarters remove 1-2 and 7-8, and single edits remove 4
                // and 5.
                chunks = std::max<size_t>(chunks - 1, 2);
                dropped = true;
                break;
            }
        }
        if (!dropped) {
            // Chunks were already single edits and none could go, so finer splitting is
            // impossible. Unless maxTries cut the pass short, each remaining edit is needed.
            if (chunks >= edits.size()) break;
            chunks = std::min(edits.size(), chunks * 2);
        }
    }
    return edits;
}

QByteArray editScriptText(const std::vector<QJsonObject>& edits) {
    QByteArray text = "[\n";
    for (size_t i = 0; i < edits.size(); ++i) {
        text += "  " + QJsonDocument(edits[i]).toJson(QJsonDocument::Compact);
        // JSON allows no comma after the last element. An empty list gives just the two brackets,
        // which is still a valid array.
        text += i + 1 < edits.size() ? ",\n" : "\n";
    }
    return text + "]\n";
}

}  // namespace zorfuzz
