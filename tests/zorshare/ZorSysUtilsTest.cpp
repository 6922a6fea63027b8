/*
 * Draws a thousand GUID strings and checks that each is 36 characters of hex digits and hyphens in
 * braces, in either letter case, and that none repeats.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "zorshare/ZorSysUtils.h"

namespace {

TEST(ZorSysUtilsTest, GuidsAreBracedHyphenatedAndFresh) {
    const QRegularExpression form(
        "^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$",
        QRegularExpression::CaseInsensitiveOption);
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString guid = ZorSysUtils::getGUIDString();
        ASSERT_TRUE(form.match(guid).hasMatch()) << guid.toStdString();
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 1000);
}

}  // namespace
