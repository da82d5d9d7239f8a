/*
 * Builds customer components from data records and makes their types known to the engine. The two
 * readers take a CustomerComponent and a NamedCustComponent out of JSON, and `at` throws when a
 * key is missing. registerCustomerRecords hands those readers to the archetype manager under their
 * record names. The static initializer below registers member metadata once at program start.
 * addCustomerContainers creates the tables the components live in.
 */
#include "game/CustomerComponent.h"

#include <cstddef>

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeManager.h"
#include "game/RecordBuilders.h"
#include "game/RecordValues.h"

CustomerComponent readCustomerComponent(const nlohmann::json& data) {
    CustomerComponent customer;
    // Only the size and the active flag come from data. The order itself starts empty and is
    // filled item by item by the customer system's addOrderItem.
    customer.orderSize = readRecordInteger(data.at("OrderSize"), "\"OrderSize\"");
    // nlohmann's `get<bool>` throws when "Active" holds anything other than a boolean, so "1" or 1
    // is rejected.
    customer.isActive = data.at("Active").get<bool>();
    return customer;
}

NamedCustComponent readNamedCustComponent(const nlohmann::json& data) {
    NamedCustComponent named;
    // Each voice key must be present and hold an array of strings. An empty array is accepted, and
    // playVoiceLine then stays silent for that mood.
    named.happyGrunts = data.at("happyGrunts").get<std::vector<std::string>>();
    named.midGrunts = data.at("midGrunts").get<std::vector<std::string>>();
    named.sadGrunts = data.at("sadGrunts").get<std::vector<std::string>>();
    named.happyLines = data.at("happyLines").get<std::vector<std::string>>();
    named.midLines = data.at("midLines").get<std::vector<std::string>>();
    named.sadLines = data.at("sadLines").get<std::vector<std::string>>();
    // The three review keys are single strings naming archetypes, not lists.
    named.happyReviews = data.at("happyReviews").get<std::string>();
    named.midReviews = data.at("midReviews").get<std::string>();
    named.badReviews = data.at("badReviews").get<std::string>();
    return named;
}

namespace {

// The lambda runs once during static initialization. The flag only gives it somewhere to run, and
// [[maybe_unused]] keeps compilers quiet about the flag never being read. The metadata describes
// members by their offsets, so the names here are member names, not the data keys the readers use.
[[maybe_unused]] const bool customerTypesRegistered = [] {
    registerTypeMetaData<CustomerComponent>(
        "CustomerComponent",
        {memberMetaData<std::vector<FoodType>>("order", offsetof(CustomerComponent, order)),
         memberMetaData<bool>("isActive", offsetof(CustomerComponent, isActive))});
    registerTypeMetaData<NamedCustComponent>(
        "NamedCustComponent",
        {memberMetaData<std::vector<std::string>>("happyGrunts", offsetof(NamedCustComponent, happyGrunts)),
         memberMetaData<std::vector<std::string>>("midGrunts", offsetof(NamedCustComponent, midGrunts)),
         memberMetaData<std::vector<std::string>>("sadGrunts", offsetof(NamedCustComponent, sadGrunts)),
         memberMetaData<std::vector<std::string>>("happyLines", offsetof(NamedCustComponent, happyLines)),
         memberMetaData<std::vector<std::string>>("midLines", offsetof(NamedCustComponent, midLines)),
         memberMetaData<std::vector<std::string>>("sadLines", offsetof(NamedCustComponent, sadLines)),
         memberMetaData<std::string>("happyReviews", offsetof(NamedCustComponent, happyReviews)),
         memberMetaData<std::string>("midReviews", offsetof(NamedCustComponent, midReviews)),
         memberMetaData<std::string>("badReviews", offsetof(NamedCustComponent, badReviews)),
         memberMetaData<float>("moodSum", offsetof(NamedCustComponent, moodSum))});
    // The two tags register with no members because they carry no data.
    registerTypeMetaData<CustomerIndicator>("CustomerIndicator", {});
    registerTypeMetaData<TrashComponent>("TrashComponent", {});
    return true;
}();

}  // namespace

void registerCustomerRecords(ArchetypeManager& archetypes) {
    // One ArchetypeInfo serves both names, so records under "C: Customer" and "C:
    // CustomerComponent" are read the same way.
    const ArchetypeInfo customer = copiedRecord<CustomerComponent>(readCustomerComponent);
    archetypes.registerType("C: CustomerComponent", customer);
    archetypes.registerType("C: Customer", customer);
    registerCopiedRecord<NamedCustComponent>(archetypes, "C: NamedCustComponent", readNamedCustComponent);
    registerDefaultRecord<CustomerIndicator>(archetypes, "C: CustomerIndicator");
    registerDefaultRecord<TrashComponent>(archetypes, "C: TrashComponent");
}

void addCustomerContainers(Core::EntityManager& entities) {
    // Creating the tables here, before any record is loaded, gives the systems and the record
    // readers the same tables to find later.
    entities.getOrCreateTable<Core::ComponentTable<CustomerComponent>>();
    entities.getOrCreateTable<Core::ComponentTable<TrashComponent>>();
    entities.getOrCreateTable<Core::ComponentSparseTable<NamedCustComponent>>();
    entities.getOrCreateTable<Core::ComponentSparseTable<CustomerIndicator>>();
}
