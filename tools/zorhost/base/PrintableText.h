// Text that reaches a terminal: names from a project or a script (tables, fields, handler
// classes) and messages that hold them. A control character in them would move the cursor,
// rewrite a line or reset the terminal, so each is shown as its escape, as values are in JSON:
// "\r", "\n", "\t", "\u001b" (C0 controls, DEL and the C1 controls alike). Everything else is kept
// as it stands, backslashes included: a name is not quoted, so its text reads as it is stored.
#pragma once

#include <QString>

namespace zorhost {

// The name with every control character escaped.
QString printableName(const QString& name);

// A message of one or more lines: every control character escaped but the new lines between
// them.
QString printableLines(const QString& text);

}  // namespace zorhost
