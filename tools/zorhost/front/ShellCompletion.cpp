// The shell's completion: the commands, then table names, TABLE[ID].FIELD field names and the
// words a command takes.
#include "base/RunnerError.h"
#include "front/Shell.h"
#include "front/ShellCommand.h"
#include "input/Address.h"
#include "vel/VelModel.h"
#include "views/Why.h"

namespace zorhost {

// A bracket in word decides what is offered: with one, field names of the addressed table, without
// one, the full names of the model's tables. Each result replaces the whole word, so field names
// come back with the typed prefix in front.
QStringList Shell::addressCompletions(const QString& word) const {
    QStringList found;
    const int open = word.lastIndexOf(QLatin1Char('['));
    if (open >= 0) {
        // Searching from the last bracket keeps nested addresses whole: "A[1].B[2].C" splits into
        // the prefix "A[1].B[2]." and the partial name "C". Until "]." is typed there is no field
        // name to complete.
        const int dot = word.indexOf(QStringLiteral("]."), open);
        if (dot < 0) return found;
        const QString prefix = word.left(dot + 2);
        const QString partial = word.mid(dot + 2);
        try {
            // The x stands in for a field name, so that the prefix parses as a field address; only
            // its table part is used.
            const TableAddress address = parseFieldTarget(prefix + QLatin1Char('x')).table;
            const VelFieldSchemas schemas =
                resolveTable(session_.model(), QString(), address).tableSchema().fieldSchemas();
            for (int i = 0; i < schemas.count(); ++i)
                if (schemas[i].name().startsWith(partial, Qt::CaseInsensitive))
                    found << prefix + schemas[i].name();
        } catch (const RunnerError&) {
            // Nothing to offer for an address that names nothing.
        }
        return found;
    }
    const VelModel& model = session_.model();
    for (int d = 0; d < model.databaseCount(); ++d) {
        const VelDatabase::Tables list = model[d].tables();
        for (int i = 0; i < list.count(); ++i)
            if (list[i].fullName().startsWith(word, Qt::CaseInsensitive))
                found << list[i].fullName();
    }
    // The list runs over all databases, so a full name found in two of them is offered once.
    found.removeDuplicates();
    return found;
}

QStringList Shell::complete(const QString& line, const QString& word) const {
    // word must be the tail of line: cutting off its length leaves the words already finished.
    const QStringList before = words(line.left(qMax(0, line.size() - word.size())));
    QStringList found;
    if (before.isEmpty()) {
        for (const ShellCommand& c : commands())
            if (QLatin1String(c.name).startsWith(word)) found << QLatin1String(c.name);
        return found;
    }
    const ShellCommand* command = nullptr;
    for (const ShellCommand& c : commands())
        if (before[0] == QLatin1String(c.name)) command = &c;
    if (!command) return found;
    // For "show T wh", before holds show and T, so argument is 1 and "where" is offered.
    const int argument = before.size() - 1;  // the word's place among the arguments
    QStringList offered;
    if (command->completes == ShellCommand::Completes::Table && argument == 0)
        return addressCompletions(word);
    if (before[0] == QLatin1String("show") && argument == 1) offered << QStringLiteral("where");
    // argument == 2 means before has three words, so it must be tested ahead of before[2].
    if (before[0] == QLatin1String("show") && argument == 2 &&
        before[2] == QLatin1String("where")) {
        // table() throws for an address it cannot read; completion then offers no field names and
        // reports nothing.
        try {
            const VelFieldSchemas schemas = table(before[1]).tableSchema().fieldSchemas();
            for (int i = 0; i < schemas.count(); ++i) offered << schemas[i].name();
        } catch (const RunnerError&) {
        }
    }
    if (before[0] == QLatin1String(".trace") && argument == 0)
        offered << QStringLiteral("on") << QStringLiteral("off");
    if (before[0] == QLatin1String(".help") && argument == 0)
        for (const ShellCommand& c : commands()) offered << QLatin1String(c.name);
    for (const QString& candidate : offered)
        if (candidate.startsWith(word, Qt::CaseInsensitive)) found << candidate;
    return found;
}

}  // namespace zorhost
