/*
 * Tests how Platform::userConfigFolder chooses its folder from XDG_CONFIG_HOME and HOME, including
 * the case where neither is set. ScopedEnvironment changes one variable for a single test and puts
 * it back afterwards, so the cases do not affect each other or the rest of the test program.
 */
#include "platform/ConfigFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets or unsets one environment variable and puts the old value back.
class ScopedEnvironment {
public:
    // The old value is saved before anything changes. A null value means unset rather than set
    // empty.
    ScopedEnvironment(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Variables are restored in reverse order of declaration, so HOME is put back before
    // XDG_CONFIG_HOME.
    ~ScopedEnvironment()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

struct ConfigFolderCase {
    const char* configHome;
    const char* home;
    const char* expected;
};

class ConfigFolderTest : public testing::TestWithParam<ConfigFolderCase> {};

TEST_P(ConfigFolderTest, ChoosesTheFolderFromTheEnvironment)
{
    const ConfigFolderCase& c = GetParam();
    ScopedEnvironment configHome("XDG_CONFIG_HOME", c.configHome);
    ScopedEnvironment home("HOME", c.home);
    EXPECT_EQ(Platform::userConfigFolder(), std::filesystem::path(c.expected));
}

// Only an absolute XDG_CONFIG_HOME is used. An unset, empty or relative one falls back to HOME
// plus ".config".
INSTANTIATE_TEST_SUITE_P(Environments, ConfigFolderTest,
    testing::Values(
        ConfigFolderCase{"/tmp/xdg", "/home/cook", "/tmp/xdg"},
        ConfigFolderCase{nullptr, "/home/cook", "/home/cook/.config"},
        ConfigFolderCase{"", "/home/cook", "/home/cook/.config"},
        ConfigFolderCase{"relative/config", "/home/cook", "/home/cook/.config"}));

TEST(ConfigFolder, WithoutHomeFallsBackToThePasswordDatabase)
{
    ScopedEnvironment configHome("XDG_CONFIG_HOME", nullptr);
    ScopedEnvironment home("HOME", nullptr);
    std::filesystem::path folder = Platform::userConfigFolder();
    // The test user may have no entry (some containers); then nothing is named.
    if (!folder.empty()) {
        EXPECT_EQ(folder.filename(), ".config");
        EXPECT_TRUE(folder.is_absolute());
    }
}

}  // namespace
