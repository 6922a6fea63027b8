// Tests that draw through Graphviz's dot. Where Graphviz is not installed they are skipped,
// saying so; in CI (the environment's CI set, as CI services and .ci/run set it), whose set-up
// installs Graphviz and a CJK font, they fail instead, so that no picture test goes unrun there.
#pragma once

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QString>
#include <QtGlobal>

namespace zorhosttest {

inline bool inCi() {
    const QByteArray ci = qgetenv("CI");
    return !ci.isEmpty() && ci != "0" && ci != "false";
}

}  // namespace zorhosttest

// Ends the test when what it needs is missing: skipped, or failed in CI. what says what is
// missing and how to install it.
#define ZOR_SKIP_UNLESS(condition, what)                                                \
    do {                                                                                \
        if (!(condition)) {                                                             \
            if (zorhosttest::inCi()) FAIL() << what << ", and CI's set-up installs it"; \
            GTEST_SKIP() << what;                                                       \
        }                                                                               \
    } while (false)

#define ZOR_NEEDS_GRAPHVIZ()                                                          \
    ZOR_SKIP_UNLESS(!QStandardPaths::findExecutable(QStringLiteral("dot")).isEmpty(), \
                    "Graphviz is not installed (on Debian: sudo apt-get install graphviz)")
