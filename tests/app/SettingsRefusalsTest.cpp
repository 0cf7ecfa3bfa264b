// The table of refused settings that the Python module's tests read too: the runner's option
// reader must refuse each row with the very words the module uses.
#include "quenlor-run/Options.h"
#include "json/JsonReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Headless::Json::TJsonValue;

// "{name}" in Text replaced by the option "--name".
std::string AsOptions(std::string Text) {
    // The search resumes where the replacement begins, so one pass handles every placeholder: "{a}
    // or {b}" becomes "--a or --b".
    for (std::size_t At = Text.find('{'); At != std::string::npos; At = Text.find('{', At)) {
        const std::size_t End = Text.find('}', At);
        // The replaced length counts both braces, the copied name neither: for "{vary}" at 0, End
        // is 5, so six characters give way to "--vary".
        Text.replace(At, End - At + 1, "--" + Text.substr(At + 1, End - At - 1));
    }
    return Text;
}

std::string Joined(const TJsonValue& List) {
    std::string Out;
    for (const TJsonValue& Item : List.Items)
        Out += (Out.empty() ? "" : ",") + Item.Text;
    return Out;
}

// The command line that gives Settings.
std::vector<std::string> CommandLine(const TJsonValue& Settings) {
    std::vector<std::string> Args;
    // Keys and Items run in parallel, so one index pairs each name with its value and the options
    // keep the table's order.
    for (std::size_t I = 0; I < Settings.Keys.size(); ++I) {
        const std::string& Key = Settings.Keys[I];
        const TJsonValue& Value = Settings.Items[I];
        if (Key == "vary") {
            // Each key inside "vary" gets its own option: {"a": [1, 2]} adds the two arguments
            // "--vary" and "a=1,2".
            for (std::size_t K = 0; K < Value.Keys.size(); ++K)
                Args.insert(Args.end(), {"--vary", Value.Keys[K] + "=" + Joined(Value.Items[K])});
        } else if (Value.Kind == TJsonValue::TKind::Bool) {
            // A flag takes no value argument.
            Args.push_back("--" + Key);
        } else {
            Args.insert(
                Args.end(),
                {"--" + Key, Value.Kind == TJsonValue::TKind::Array ? Joined(Value) : Value.Text});
        }
    }
    return Args;
}

} // namespace

TEST(SettingsRefusals, TheRunnerRefusesEachRowAsTheModuleDoes) {
    std::ifstream File(QUENLOR_FIXTURES_DIR "/settings-refusals.json");
    ASSERT_TRUE(File);
    std::stringstream Text;
    Text << File.rdbuf();
    std::string Error;
    const auto Table = Headless::Json::ParseJson(Text.str(), Error);
    ASSERT_TRUE(Table) << Error;
    const TJsonValue* Rows = Table->Find("rows");
    ASSERT_NE(Rows, nullptr);
    // With no rows the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(Rows->Items.empty());
    for (const TJsonValue& Row : Rows->Items) {
        const std::vector<std::string> Args = CommandLine(*Row.Find("settings"));
        // The views point into the strings of Args, which must outlive them unchanged.
        const std::vector<std::string_view> Views(Args.begin(), Args.end());
        std::string Shown;
        for (const std::string& Arg : Args)
            Shown += " " + Arg;
        // EXPECT rather than ASSERT lets later rows run after a mismatch, and Shown tells which
        // command line failed.
        EXPECT_EQ(App::ParseRunArgs(Views).Error, AsOptions(Row.Find("refusal")->Text)) << Shown;
    }
}
