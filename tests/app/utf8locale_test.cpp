#include "utf8locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <langinfo.h>

namespace {

struct LocaleCase {
    const char *name;
    // What the program is started with; every other locale variable unset.
    std::vector<std::pair<const char *, const char *>> environment;
    // The numeric part once the environment is read again, as Qt does.
    const char *numeric;
    // Whether the character type is switched through the environment.
    bool switched;
};

void PrintTo(const LocaleCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class Utf8LocaleTest : public testing::TestWithParam<LocaleCase> {};

// After the switch, setting the locale from the environment (what Qt's
// application object does first) gives UTF-8 text and every other part as
// the environment had it.
TEST_P(Utf8LocaleTest, LeavesUtf8TextAndTheRestAsItWas)
{
    for (const char *variable : {"LANG", "LC_ALL", "LC_CTYPE", "LC_NUMERIC", "LC_COLLATE", "LC_MESSAGES"})
        unsetenv(variable);
    for (const auto &[variable, value] : GetParam().environment)
        setenv(variable, value, 1);

    UseUtf8Locale();
    std::setlocale(LC_ALL, "");

    EXPECT_EQ(std::string(nl_langinfo(CODESET)), "UTF-8");
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), GetParam().numeric);
    EXPECT_EQ(std::getenv("LC_CTYPE") != nullptr, GetParam().switched);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, Utf8LocaleTest,
    testing::Values(LocaleCase{"None", {}, "C", true}, LocaleCase{"AllC", {{"LC_ALL", "C"}}, "C", true},
                    // LC_ALL overrode the numeric part, and still does.
                    LocaleCase{"AllCOverNumeric", {{"LC_ALL", "C"}, {"LC_NUMERIC", "C.UTF-8"}}, "C", true},
                    LocaleCase{"LangCWithNumeric", {{"LANG", "C"}, {"LC_NUMERIC", "C.UTF-8"}}, "C.UTF-8", true},
                    LocaleCase{"AlreadyUtf8", {{"LANG", "C.UTF-8"}}, "C.UTF-8", false},
                    // Not installed: setting the locale from the environment
                    // fails and keeps the switched one.
                    LocaleCase{"NotInstalled", {{"LANG", "xx_XX.UTF-8"}}, "C", true}),
    [](const testing::TestParamInfo<LocaleCase> &testCase) { return std::string(testCase.param.name); });

} // namespace
