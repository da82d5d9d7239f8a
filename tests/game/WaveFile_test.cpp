/*
 * Checks the wave-file reader: readWaveFile on files under the test data folder, and readWaves on
 * parsed JSON with a file name used only in messages. Good input yields waves of customers of
 * orders, read in key-name order from objects and in element order from arrays. Bad input throws
 * std::runtime_error whose text starts with the file name and names the wave, customer and order
 * at fault. A misspelled race only warns and falls back to a peasant. An optional callback lets
 * the caller refuse customer archetypes that do not exist, and the last test runs the reader over
 * the game's own wave files.
 */
#include "game/WaveFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/LogCapture.h"

namespace {

// TAVORA_TEST_DATA_DIR comes from the build. The returned path is also what the missing-file test
// expects to find in the error text.
std::string wavePath(const std::string& name) { return std::string(TAVORA_TEST_DATA_DIR) + "/game/waves/" + name; }

// at() makes a missing order throw and fail the test instead of reading past the end.
std::vector<FoodType> foods(const Customer& customer, std::size_t order) { return customer.orders.at(order).foods; }

TEST(WaveFiles, AGoodFileGivesItsWavesCustomersAndOrdersInNameOrder) {
    const std::vector<Wave> waves = readWaveFile(wavePath("threeWaves.json"));
    ASSERT_EQ(waves.size(), 3u);

    const Wave& first = waves[0];
    EXPECT_EQ(first.duration, 12);
    ASSERT_EQ(first.customers.size(), 2u);
    const Customer& orc = first.customers[0];
    EXPECT_EQ(orc.race, CustomerRace::ORC);
    EXPECT_FALSE(orc.archetypeOverride);
    ASSERT_EQ(orc.orders.size(), 2u);  // "ReviewArchetype" is no order
    // "o10" sorts before "o2".
    EXPECT_EQ(foods(orc, 0), (std::vector<FoodType>{FoodType::Fish, FoodType::Drink}));
    EXPECT_EQ(orc.orders[0].time, 3);
    EXPECT_EQ(foods(orc, 1), std::vector<FoodType>{FoodType::Meat});
    EXPECT_EQ(first.customers[1].race, CustomerRace::WIZARD);
    EXPECT_EQ(first.customers[1].archetypeOverride, std::optional<std::string>("ElderWizard"));
    EXPECT_EQ(first.customers[1].orders[0].time, 1);

    // A wave written as an array of customers, one of them an array of orders.
    const Wave& second = waves[1];
    // A wave given as an array carries no Duration key, and its duration reads as 0.
    EXPECT_EQ(second.duration, 0);
    ASSERT_EQ(second.customers.size(), 2u);
    EXPECT_EQ(second.customers[0].race, CustomerRace::PEASANT);
    EXPECT_EQ(foods(second.customers[0], 0), std::vector<FoodType>{FoodType::Fish});
    EXPECT_EQ(second.customers[1].race, CustomerRace::ROGUE);

    EXPECT_EQ(waves[2].duration, 1);
    EXPECT_EQ(waves[2].customers.size(), 3u);
    // A freshly read customer has no entity and no progress; those fields are filled by the
    // running level, not by the file.
    for (const Wave& wave : waves) {
        for (const Customer& customer : wave.customers) {
            EXPECT_EQ(customer.entity, nullptr);
            EXPECT_EQ(customer.orderIndex, 0);
            EXPECT_FALSE(customer.pausing || customer.pauseDone || customer.reviewGiven);
        }
    }
}

TEST(WaveFiles, ACustomerIsMadeFromItsOverrideOrItsRacesArchetype) {
    Customer customer;
    const std::pair<CustomerRace, const char*> races[] = {{CustomerRace::PEASANT, "PeasantArchetype"},
                                                          {CustomerRace::ORC, "OrcArchetype"},
                                                          {CustomerRace::WIZARD, "WizardArchetype"},
                                                          {CustomerRace::ROGUE, "RogueArchetype"}};
    // With no override set, each race maps to its own fixed archetype name.
    for (const auto& [race, archetype] : races) {
        customer.race = race;
        EXPECT_EQ(customerArchetypeName(customer), archetype);
    }
    customer.archetypeOverride = "ElderWizard";
    EXPECT_EQ(customerArchetypeName(customer), "ElderWizard");
}

// Pairs a JSON text with a piece that its error message must contain; the struct does not own
// either pointer.
struct BadFile {
    const char* json;
    const char* error;
};

TEST(WaveFiles, ABadFileIsRefusedNamingTheFileAndTheEntry) {
    // secondWaveBad must outlive cases, which keeps only its c_str pointer.
    const std::string order = R"("o1": {"Food": ["Fish"], "Time": 0})";
    const std::string secondWaveBad =
        R"({"w1": {"c1": {)" + order + R"(}}, "w2": {"c1": {"o1": {"Food": ["Soup"], "Time": 0}}}})";
    // Each expected text is a substring, so a case checks only the part of the message it is
    // about; the shared file-name prefix is checked separately below.
    const BadFile cases[] = {
        {"[]", "level.json: the file holds no wave"},
        {"{}", "level.json: the file holds no wave"},
        {"null", "level.json: the file holds no wave"},
        {R"("waves")", "level.json: the waves must be an array or an object, not \"waves\""},
        {R"({"w1": 5})", "level.json: wave \"w1\": a wave must be an object"},
        {R"({"w1": {"c1": "Fish"}})", "wave \"w1\", customer \"c1\": a customer must be an object"},
        {R"({"w1": {"Duration": "long"}})", "wave \"w1\": \"Duration\" must be a number or a boolean"},
        {R"({"w1": {"c1": {"Race": 1}}})", "customer \"c1\": \"Race\" must be a string"},
        {R"({"w1": {"c1": {"ArchetypeOverride": false}}})", "\"ArchetypeOverride\" must be a string"},
        {R"({"w1": {"c1": {"Race": "ORC"}}})", "wave \"w1\", customer \"c1\": the customer places no order"},
        {R"({"w1": {"c1": {"o1": 3}}})", "customer \"c1\", order \"o1\": an order must be an object"},
        {R"({"w1": {"c1": {"o1": {"Time": 0}}}})", "customer \"c1\", order \"o1\": \"Food\" is missing"},
        {R"({"w1": {"c1": {"o1": {"Food": ["Fish"]}}}})", "order \"o1\": \"Time\" is missing"},
        {R"({"w1": {"c1": {"o1": {"Food": "Fish", "Time": 0}}}})", "\"Food\" must be an array"},
        {R"({"w1": {"c1": {"o1": {"Food": [], "Time": 0}}}})", "order \"o1\": \"Food\" names no food"},
        {R"({"w1": {"c1": {"o1": {"Food": ["Fish", "Soup"], "Time": 0}}}})",
         "order \"o1\": unknown food \"Soup\" (expected Fish, Drink or Meat)"},
        {R"({"w1": {"c1": {"o1": {"Food": ["Empty"], "Time": 0}}}})", "\"Empty\" can never be delivered"},
        {R"({"w1": {"c1": {"o1": {"Food": [2], "Time": 0}}}})", "a food must be a string"},
        {R"({"w1": {"c1": {"o1": {"Food": ["Fish"], "Time": "soon"}}}})", "\"Time\" must be a number or a boolean"},
        {R"({"w1": {"c1": {"o1": {"Food": ["Fish"], "Time": 1e30}}}})", "order \"o1\": "},
        // A later wave's fault refuses the whole file.
        {secondWaveBad.c_str(), "wave \"w2\", customer \"c1\", order \"o1\": unknown food \"Soup\""},
    };
    for (const BadFile& bad : cases) {
        // Parsing sits outside the try, so a case with broken JSON ends the test instead of
        // passing as refused.
        const nlohmann::json file = nlohmann::json::parse(bad.json);
        try {
            readWaves(file, "level.json");
            // This is reached only when readWaves returns instead of throwing.
            ADD_FAILURE() << "accepted " << bad.json;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(bad.error), std::string::npos)
                << bad.json << " gave: " << error.what();
            // rfind with position 0 is a starts-with test: every message must open with the file
            // name.
            EXPECT_EQ(std::string(error.what()).rfind("level.json: ", 0), 0u) << error.what();
        }
    }
}

TEST(WaveFiles, ARaceSpelledOtherwiseMakesAPeasantWithAWarnNamingTheFileAndTheEntry) {
    // Case changes, an unknown name and the empty string all count as unknown; only the exact
    // upper-case spelling is accepted.
    for (const char* race : {"orc", "Wizard", "GOBLIN", ""}) {
        SCOPED_TRACE(race);
        // c1 uses a correct race so that the single warning can be tied to c2.
        const nlohmann::json file = {{"w1", {{"c1", {{"Race", "ORC"}, {"o1", {{"Food", {"Fish"}}, {"Time", 0}}}}},
                                             {"c2", {{"Race", race}, {"o1", {{"Food", {"Meat"}}, {"Time", 0}}}}}}}};
        // A new capture on each pass, so the one-line count sees only this pass's warning.
        TestSupport::LogCapture log;
        const std::vector<Wave> waves = readWaves(file, "level.json");
        ASSERT_EQ(waves.at(0).customers.size(), 2u);
        EXPECT_EQ(waves[0].customers[0].race, CustomerRace::ORC);
        const Customer& misspelled = waves[0].customers[1];
        EXPECT_EQ(misspelled.race, CustomerRace::PEASANT);
        EXPECT_EQ(customerArchetypeName(misspelled), "PeasantArchetype");
        // The misspelled customer keeps its orders; only the race falls back.
        EXPECT_EQ(foods(misspelled, 0), std::vector<FoodType>{FoodType::Meat});
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, "Warn");
        EXPECT_EQ(log.lines()[0].text, std::string("level.json: wave \"w1\", customer \"c2\": unknown race \"") + race +
                                           "\" (expected PEASANT, ORC, WIZARD or ROGUE); the customer comes as a PEASANT");
    }
}

// Whole seconds as a signed 32-bit count: a fraction is cut toward zero, and a count that
// does not fit is refused rather than wrapped.
TEST(WaveFiles, DurationAndTimeAreWholeSecondsThatFitThirtyTwoBits) {
    struct Case {
        const char* number;
        std::optional<std::int32_t> seconds;  // none: refused
    };
    // 2147483647.9 cuts to 2147483647 and is kept, but 2147483648.0 is refused. -0.5 cuts to 0
    // rather than -1, and true and false read as 1 and 0. Unsigned 64-bit, int64-minimum and
    // exponent forms such as 5e9 all go through the same range check.
    const Case cases[] = {
        {"0", 0},
        {"12.9", 12},
        {"-0.5", 0},
        {"true", 1},
        {"false", 0},
        {"2147483647", 2147483647},
        {"2147483647.9", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::nullopt},
        {"3000000000", std::nullopt},
        {"4294967296", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"-2147483649", std::nullopt},
        {"-9223372036854775808", std::nullopt},
        {"5e9", std::nullopt},
        {"2147483648.0", std::nullopt},
        {"-2147483649.5", std::nullopt},
        {"1e20", std::nullopt},
    };
    for (const Case& each : cases) {
        for (const char* key : {"Duration", "Time"}) {
            SCOPED_TRACE(std::string(key) + " " + each.number);
            // Only one key takes the number under test. The other stays at 3, so a refusal can be
            // laid at the tested key.
            const std::string duration = std::string(key) == "Duration" ? each.number : "3";
            const std::string time = std::string(key) == "Time" ? each.number : "3";
            const nlohmann::json file = nlohmann::json::parse(R"({"w1": {"Duration": )" + duration +
                                                              R"(, "c1": {"o1": {"Food": ["Fish"], "Time": )" + time +
                                                              "}}}}");
            try {
                const std::vector<Wave> waves = readWaves(file, "level.json");
                // ASSERT here ends the whole test when a value that should be refused is accepted,
                // instead of reading an empty optional.
                ASSERT_TRUE(each.seconds) << "accepted";
                const std::int32_t read =
                    std::string(key) == "Duration" ? waves.at(0).duration : waves.at(0).customers.at(0).orders.at(0).time;
                EXPECT_EQ(read, *each.seconds);
            } catch (const std::runtime_error& error) {
                EXPECT_FALSE(each.seconds) << error.what();
                const std::string where = std::string(key) == "Duration" ? "level.json: wave \"w1\": "
                                                                          : "level.json: wave \"w1\", customer \"c1\", "
                                                                            "order \"o1\": ";
                // The message must start at the exact place in the file and name the key before it
                // says out of range.
                EXPECT_EQ(std::string(error.what()).rfind(where + "\"" + key + "\" ", 0), 0u) << error.what();
                EXPECT_NE(std::string(error.what()).find("out of range"), std::string::npos) << error.what();
            }
        }
    }
}

TEST(WaveFiles, ACustomerArchetypeThatDoesNotExistRefusesTheFile) {
    const nlohmann::json file = nlohmann::json::parse(
        R"({"w1": {"c1": {"ArchetypeOverride": "Goblin", "o1": {"Food": ["Fish"], "Time": 0}}}})");
    // The check is asked whether an archetype name exists. This one knows only PeasantArchetype,
    // so the Goblin override is refused with the full location.
    const CustomerArchetypeCheck known = [](const std::string& name) { return name == "PeasantArchetype"; };
    try {
        readWaves(file, "level.json", known);
        ADD_FAILURE() << "accepted an unknown archetype";
    } catch (const std::runtime_error& error) {
        // The whole message is compared here, not just a substring.
        EXPECT_STREQ(error.what(), "level.json: wave \"w1\", customer \"c1\": no customer archetype named \"Goblin\"");
    }
}

TEST(WaveFiles, AMissingOrMalformedFileIsAnErrorNamingIt) {
    // A file that does not exist and one whose JSON is cut short both throw with the full path in
    // the text.
    for (const char* name : {"noSuchFile.json", "truncated.json"}) {
        try {
            readWaveFile(wavePath(name));
            ADD_FAILURE() << "read " << name;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(wavePath(name)), std::string::npos) << error.what();
        }
    }
}

// The game's own wave files, wherever the levels keep them under Data/Waves: each must
// read whole, with every order something to deliver and every race one the game knows.
TEST(WaveFiles, EveryWaveFileOfTheGameIsAccepted) {
    // Two levels up from the test data folder, then Data/Waves.
    const std::filesystem::path folder = std::filesystem::path(TAVORA_TEST_DATA_DIR) / ".." / ".." / "Data" / "Waves";
    // With no such folder there is nothing to check, and the test passes without reading anything.
    if (!std::filesystem::is_directory(folder)) return;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Files other than .json in the folder are skipped.
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().string());
        std::vector<Wave> waves;
        // The log is captured so that a warned race, which would otherwise read quietly as a
        // peasant, fails the test.
        TestSupport::LogCapture log;
        ASSERT_NO_THROW(waves = readWaveFile(entry.path().string()));
        EXPECT_FALSE(waves.empty());
        // Every race spelled as the game knows it: none read as a peasant by mistake.
        EXPECT_EQ(log.count("unknown race"), 0u);
        for (const Wave& wave : waves) {
            for (const Customer& customer : wave.customers) {
                for (const Order& order : customer.orders) EXPECT_FALSE(order.foods.empty());
            }
        }
    }
}

}  // namespace
