/*
 * Turns a parsed wave file into Wave records, checking it level by level: readWaves walks the
 * waves, readWave their customers, readCustomer their orders, and readOrder their foods and
 * seconds. An Entry is copied and extended at each step, so an error names the file and the entry
 * where it arose. Entry::fail throws std::runtime_error, so the first refused value ends the whole
 * read and no partial vector comes back. Each customer's archetype check runs only after all of
 * its orders are read.
 */
#include "game/WaveFile.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/JsonHelpers.h"
#include "engine/core/Logger.h"

namespace {

// Where in the file a reader stands, for its errors: "wave "w1", customer "c2"".
class Entry {
public:
    explicit Entry(std::string source) : m_source(std::move(source)) {}

    // Returns an extended copy and leaves this one as it was. For example, in("wave", "w1") and
    // then in("customer", "c2") give the path `wave "w1", customer "c2"`; siblings of "c2" start
    // again from the wave's path.
    Entry in(const char* kind, const std::string& name) const {
        Entry inner = *this;
        inner.m_path += (inner.m_path.empty() ? "" : ", ") + std::string(kind) + " \"" + name + "\"";
        return inner;
    }

    // Being [[noreturn]] lets callers dereference an optional or iterator right after the check
    // that calls fail.
    [[noreturn]] void fail(const std::string& problem) const { throw std::runtime_error(describe(problem)); }

    void warn(const std::string& problem) const { logWarn.log(describe(problem)); }

private:
    // For example, source "waves.json" with that path and the problem "\"Time\" is missing" gives
    // `waves.json: wave "w1", customer "c2": "Time" is missing`. With an empty path the middle
    // part is left out.
    std::string describe(const std::string& problem) const {
        return m_source + ": " + (m_path.empty() ? "" : m_path + ": ") + problem;
    }

    std::string m_source;
    std::string m_path;
};

// The members of a wave or customer as name and value: an object's in name order, an
// array's elements named by their index.
template <class Visit>
void visitMembers(const nlohmann::json& value, const Visit& visit) {
    if (value.is_object()) {
        for (const auto& member : value.items()) visit(member.key(), member.value());
        return;
    }
    // Any non-object is indexed by size(). A null value has size 0 and visits nothing.
    for (std::size_t index = 0; index < value.size(); ++index) visit(std::to_string(index), value[index]);
}

// Whole seconds, a fraction cut toward zero. A count that 32 bits cannot hold is refused:
// cast down, 3000000000 would become a negative pause and 5e9 a pause of some 22 years.
std::int32_t readSeconds(const nlohmann::json& value, const char* key, const Entry& entry) {
    if (!value.is_number() && !value.is_boolean()) {
        entry.fail("\"" + std::string(key) + "\" must be a number or a boolean, not " + describeJson(value));
    }
    // true and false are taken as 1 and 0 before any range test.
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    bool fits = false;
    // nlohmann keeps unsigned, signed and floating numbers apart, so each kind gets its own test.
    // An unsigned 3000000000 is compared as unsigned against 2147483647 and refused without ever
    // becoming signed.
    if (value.is_number_unsigned()) {
        fits = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(highest);
    } else if (value.is_number_integer()) {
        const std::int64_t whole = value.get<std::int64_t>();
        fits = whole >= lowest && whole <= highest;
    } else {
        // A fraction is cut before the range test, so 2147483647.9 passes and becomes 2147483647,
        // and -3.7 becomes -3.
        const double whole = std::trunc(value.get<double>());
        fits = whole >= static_cast<double>(lowest) && whole <= static_cast<double>(highest);
    }
    if (!fits) {
        entry.fail("\"" + std::string(key) + "\" " + value.dump() + " is out of range (whole seconds from " +
                   std::to_string(lowest) + " to " + std::to_string(highest) + ")");
    }
    // The range was proven above, so the narrowing cast cannot wrap here.
    return value.is_number_float() ? static_cast<std::int32_t>(std::trunc(value.get<double>()))
                                   : static_cast<std::int32_t>(value.get<std::int64_t>());
}

std::string readString(const nlohmann::json& value, const char* key, const Entry& entry) {
    if (!value.is_string()) entry.fail("\"" + std::string(key) + "\" must be a string, not " + describeJson(value));
    return value.get<std::string>();
}

FoodType readFood(const nlohmann::json& value, const Entry& entry) {
    if (!value.is_string()) entry.fail("a food must be a string, not " + describeJson(value));
    const std::string name = value.get<std::string>();
    const std::optional<FoodType> food = foodTypeNamed(name);
    if (!food) entry.fail("unknown food \"" + name + "\" (expected Fish, Drink or Meat)");
    // foodTypeNamed accepts "Empty", so it is refused separately.
    if (*food == FoodType::Empty) entry.fail("\"Empty\" can never be delivered (expected Fish, Drink or Meat)");
    return *food;
}

Order readOrder(const nlohmann::json& value, const Entry& entry) {
    if (!value.is_object()) entry.fail("an order must be an object, not " + describeJson(value));
    const auto food = value.find("Food");
    if (food == value.end()) entry.fail("\"Food\" is missing");
    if (!food->is_array()) entry.fail("\"Food\" must be an array, not " + describeJson(*food));
    const auto time = value.find("Time");
    // Both keys are checked for presence before any food is read. The value of "Time" is checked
    // only after the foods.
    if (time == value.end()) entry.fail("\"Time\" is missing");

    Order order;
    for (const nlohmann::json& item : *food) order.foods.push_back(readFood(item, entry));
    if (order.foods.empty()) entry.fail("\"Food\" names no food");
    order.time = readSeconds(*time, "Time", entry);
    return order;
}

Customer readCustomer(const nlohmann::json& value, const Entry& entry, const CustomerArchetypeCheck& check) {
    if (!value.is_object() && !value.is_array()) {
        entry.fail("a customer must be an object (or an array of orders), not " + describeJson(value));
    }
    Customer customer;
    visitMembers(value, [&](const std::string& name, const nlohmann::json& member) {
        // The member is skipped without looking at its value, so any JSON there is accepted.
        if (name == "ReviewArchetype") return;
        if (name == "ArchetypeOverride") {
            customer.archetypeOverride = readString(member, "ArchetypeOverride", entry);
            return;
        }
        if (name == "Race") {
            const std::string race = readString(member, "Race", entry);
            const std::optional<CustomerRace> named = customerRaceNamed(race);
            // Any other spelling ("orc") still makes a customer, the plainest one, and the
            // level stays playable; the Warn tells the author which entry to correct.
            if (!named) {
                entry.warn("unknown race \"" + race +
                           "\" (expected PEASANT, ORC, WIZARD or ROGUE); the customer comes as a PEASANT");
            }
            customer.race = named.value_or(CustomerRace::PEASANT);
            return;
        }
        // Every member other than the three named above is taken as an order, under its own name
        // or its array index.
        customer.orders.push_back(readOrder(member, entry.in("order", name)));
    });
    // An empty customer object, or one holding only "Race" or override keys, is refused here.
    if (customer.orders.empty()) entry.fail("the customer places no order");
    const std::string archetype = customerArchetypeName(customer);
    // An empty check function skips this test, so any name passes.
    if (check && !check(archetype)) entry.fail("no customer archetype named \"" + archetype + "\"");
    return customer;
}

Wave readWave(const nlohmann::json& value, const Entry& entry, const CustomerArchetypeCheck& check) {
    if (!value.is_object() && !value.is_array()) {
        entry.fail("a wave must be an object (or an array of customers), not " + describeJson(value));
    }
    Wave wave;
    visitMembers(value, [&](const std::string& name, const nlohmann::json& member) {
        if (name == "Duration") {
            wave.duration = readSeconds(member, "Duration", entry);
            return;
        }
        // Every member but "Duration" is a customer. A wave with no customers, such as
        // {"Duration": 5}, is accepted.
        wave.customers.push_back(readCustomer(member, entry.in("customer", name), check));
    });
    return wave;
}

}  // namespace

std::vector<Wave> readWaves(const nlohmann::json& file, const std::string& source,
                            const CustomerArchetypeCheck& check) {
    const Entry top(source);
    // null passes this test but visits nothing, so it is refused just below as holding no wave.
    if (!file.is_object() && !file.is_array() && !file.is_null()) {
        top.fail("the waves must be an array or an object, not " + describeJson(file));
    }
    std::vector<Wave> waves;
    visitMembers(file, [&](const std::string& name, const nlohmann::json& wave) {
        waves.push_back(readWave(wave, top.in("wave", name), check));
    });
    if (waves.empty()) top.fail("the file holds no wave");
    return waves;
}

std::vector<Wave> readWaveFile(const std::string& path, const CustomerArchetypeCheck& check) {
    nlohmann::json file;
    try {
        file = loadJsonFileOrThrow(path);
    } catch (const nlohmann::json::exception& error) {
        // nlohmann parse and type errors are rethrown with the path in front, matching the other
        // errors of this file.
        throw std::runtime_error(path + ": " + error.what());
    }
    return readWaves(file, path, check);
}

std::string customerArchetypeName(const Customer& customer) {
    // An override wins even when "Race" is also given.
    if (customer.archetypeOverride) return *customer.archetypeOverride;
    switch (customer.race) {
    case CustomerRace::ORC:
        return "OrcArchetype";
    case CustomerRace::WIZARD:
        return "WizardArchetype";
    case CustomerRace::ROGUE:
        return "RogueArchetype";
    case CustomerRace::PEASANT:
    // default also catches a race value outside the four named ones.
    default:
        return "PeasantArchetype";
    }
}

std::optional<CustomerRace> customerRaceNamed(const std::string& name) {
    // The match is exact and case-sensitive: "orc" gives nothing.
    if (name == "PEASANT") return CustomerRace::PEASANT;
    if (name == "ORC") return CustomerRace::ORC;
    if (name == "WIZARD") return CustomerRace::WIZARD;
    if (name == "ROGUE") return CustomerRace::ROGUE;
    return std::nullopt;
}
