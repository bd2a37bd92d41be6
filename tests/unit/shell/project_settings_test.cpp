// The runtime resolves the host's relative paths against the executable's
// folder, whatever the working directory; the Windows form uses backslashes.
#include "engine.h"

#include <gtest/gtest.h>

namespace scriva::runtime {
namespace {

// Both tests fill a ProjectSettings, pass it with a folder to resolveProjectSettings and compare
// the result field by field; the folder is a plain argument, so nothing has to exist on disk.
TEST(ProjectSettingsTest, RelativePathsResolveAgainstTheExecutablesFolder) {
    ProjectSettings settings;
    settings.assetsPath = "data\\assets";
    settings.icuDataPath = "data/icudtl.dat";
    // Already absolute, so it must come back without the folder put in front.
    settings.appLibraryPath = "/opt/scriva/data/app.so";
    // The space checks that an argument is neither split nor quoted on the way.
    settings.entrypointArguments = {"--config", "my config.json"};

    const ResolvedSettings resolved = resolveProjectSettings(settings, QStringLiteral("/usr/lib/scriva/bin"));
    EXPECT_EQ(resolved.assetsPath, QStringLiteral("/usr/lib/scriva/bin/data/assets"));
    EXPECT_EQ(resolved.icuDataPath, QStringLiteral("/usr/lib/scriva/bin/data/icudtl.dat"));
    EXPECT_EQ(resolved.appLibraryPath, QStringLiteral("/opt/scriva/data/app.so"));
    EXPECT_EQ(resolved.entrypointArguments, QStringList({"--config", "my config.json"}));
    // No entry point was set above, so this is the fallback.
    EXPECT_EQ(resolved.entrypoint, QStringLiteral("main"));
}

TEST(ProjectSettingsTest, ArgumentsStayUtf8AndANamedEntryPointIsKept) {
    ProjectSettings settings;
    // The ".." must be folded away: "/x/data/../data/app.so" becomes "/x/data/app.so".
    settings.appLibraryPath = "data/../data/app.so";
    // Six bytes that must become two UTF-16 units; read as Latin-1 they would give six.
    settings.entrypointArguments = {"\xE0\xA4\xB8\xE0\xA5\x8D"};  // स्
    settings.entrypoint = "other";
    const ResolvedSettings resolved = resolveProjectSettings(settings, QStringLiteral("/x"));
    EXPECT_EQ(resolved.appLibraryPath, QStringLiteral("/x/data/app.so"));
    EXPECT_EQ(resolved.entrypointArguments, QStringList({QStringLiteral("स्")}));
    EXPECT_EQ(resolved.entrypoint, QStringLiteral("other"));
}

}  // namespace
}  // namespace scriva::runtime
