// Where the runner looks for the plug-in when no --plugin is given, in a program folder laid out
// as a build tree, an install, or both.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "run/PluginLoader.h"

namespace {

// Gives each test a temporary program folder with a bin directory, removed together with the
// fixture. The environment variable is cleared before and after, because a value from the caller's
// shell or an earlier test would win over the folders examined here.
class PluginLookup : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("bin")));
        bin_ = root_.path() + QStringLiteral("/bin");
        qunsetenv("ZORHOST_PLUGIN");
    }
    void TearDown() override { qunsetenv("ZORHOST_PLUGIN"); }

    // Creates an empty file along with its missing parent folders. Empty is enough, since these
    // tests only resolve paths and load nothing.
    void touch(const QString& path) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString inBuildTree() const { return root_.path() + QStringLiteral("/lib/libzortriggers.so"); }

    QTemporaryDir root_;
    QString bin_;
};

TEST_F(PluginLookup, TheInstalledPluginIsInItsOwnFolderBelowThePrefix) {
    const QString installed = zorhost::installedPluginPath(bin_);
    EXPECT_TRUE(installed.startsWith(root_.path() + QStringLiteral("/")))
        << installed.toStdString();
    EXPECT_TRUE(installed.endsWith(QStringLiteral("/libzortriggers.so")))
        << installed.toStdString();
    EXPECT_NE(installed, inBuildTree());
    // The path is derived from the bin folder but has to come out without "..", so it can be
    // compared and shown as it is.
    EXPECT_FALSE(installed.contains(QStringLiteral(".."))) << installed.toStdString();
}

TEST_F(PluginLookup, BuildTreeFirstThenTheInstalledOne) {
    struct Case {
        const char* name;
        bool buildTree;
        bool installed;
        bool expectBuildTree;
    };
    const Case cases[] = {
        {"only the build tree's", true, false, true},
        {"only the installed one", false, true, false},
        {"both: the build tree's", true, true, true},
        // Neither: the installed path, so that the loader's message says where it belongs.
        {"neither", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left. Otherwise the build tree's file from the first case
        // would still be found in the second, which expects the installed path.
        QDir(root_.path() + QStringLiteral("/lib")).removeRecursively();
        if (c.buildTree) touch(inBuildTree());
        if (c.installed) touch(zorhost::installedPluginPath(bin_));
        EXPECT_EQ(zorhost::pluginPath(QString(), bin_),
                  c.expectBuildTree ? inBuildTree() : zorhost::installedPluginPath(bin_));
    }
}

// Both folder candidates exist and the variable is set, so each result shows which source wins:
// the option, then the variable. Neither winning path is created by the test, so an explicit path
// is returned without a check that it exists.
TEST_F(PluginLookup, TheOptionAndTheEnvironmentComeBeforeAnyFolder) {
    touch(inBuildTree());
    touch(zorhost::installedPluginPath(bin_));
    qputenv("ZORHOST_PLUGIN", "/elsewhere/env.so");
    EXPECT_EQ(zorhost::pluginPath(QStringLiteral("/given.so"), bin_), QStringLiteral("/given.so"));
    EXPECT_EQ(zorhost::pluginPath(QString(), bin_), QStringLiteral("/elsewhere/env.so"));
}

}  // namespace
