/*
 * Reads physics body, collider and hover records from JSON into their component types and
 * registers the readers with the archetype manager under their record names. It also describes
 * each component's editable members to the type registry, and creates the tables the components
 * are stored in. The numeric readers share integerBits and throwNotNumber. So a body kind, a
 * collider shape and a hover layer take an integer or a float the same way. Shapes and layers also
 * take a boolean; body kinds do not. The member descriptions are registered during static
 * initialisation, through a namespace-scope constant.
 */
#include "engine/services/physics/PhysicsRecords.h"

#include "engine/core/JsonHelpers.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeInfo.h"
#include "engine/data/ArchetypeManager.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

// Integers keep their low bits, floating-point numbers are truncated toward zero.
// Booleans and other kinds are left to the library, which raises type_error 302.
std::uint64_t integerBits(const nlohmann::json& value, const char* what)
{
    if (value.is_number_float()) {
        return static_cast<std::uint64_t>(truncateJsonFloat(value, what));
    }
    // Unsigned values are read as unsigned, so values above the int64 range keep all their bits
    // instead of going through a signed read.
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>();
    }
    // A negative integer wraps through the unsigned cast: -1 becomes all bits set, and the callers
    // narrowing to 32 bits read -1 again.
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
}

// Raises the same 302 type_error the library raises, with the value's type name and the value
// itself as context. A caller then sees one kind of error whether the library or a check here
// rejects the value.
[[noreturn]] void throwNotNumber(const nlohmann::json& value)
{
    throw nlohmann::json::type_error::create(302, std::string("type must be number, but is ") + value.type_name(),
                                             &value);
}

entityType readBodyKind(const nlohmann::json& value)
{
    // The library does not count a boolean as a number, so true throws 302 here rather than
    // reading as 1, unlike readShape and the hover layer.
    if (!value.is_number()) {
        throwNotNumber(value);
    }
    // Only the low 32 bits survive: 4294967297 (2^32 + 1) reads as 1, ArenaBody.
    return static_cast<entityType>(static_cast<std::int32_t>(static_cast<std::uint32_t>(integerBits(value, "a body kind"))));
}

char readShape(const nlohmann::json& value)
{
    // A boolean shape reads as 0 or 1, so "Type": true gives shape 1.
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    if (!value.is_number()) {
        throwNotNumber(value);
    }
    // Only the low 8 bits survive: 257 reads as shape 1.
    return static_cast<char>(static_cast<std::uint8_t>(integerBits(value, "a collider shape")));
}

// The four flags in their reading order. "C: Collider" has no "NoResolve".
void readFlags(const nlohmann::json& data, Collider& collider, bool withNoResolve)
{
    // Keys are read in this order, so when several are missing the first of them in this order is
    // the one the out_of_range 403 names.
    collider.mobile = data.at("Mobile").get<bool>();
    collider.physics = data.at("Physics").get<bool>();
    collider.enable = data.at("Enable").get<bool>();
    if (withNoResolve) {
        collider.noResolve = data.at("NoResolve").get<bool>();
    }
}

void readOptionalShape(const nlohmann::json& data, Collider& collider)
{
    // A non-object skips the shape silently; the flag reads that follow then fail with type_error
    // 304 on keyed access.
    if (data.is_object() && data.contains("Type")) {
        collider.type = readShape(data["Type"]);
    }
}

} // namespace

PhysicComponent readPhysicComponent(const nlohmann::json& data)
{
    // Every field of the default body is overwritten below, so no default survives a successful
    // read.
    PhysicComponent body;
    body.type = readBodyKind(data.at("EntityType"));
    body.m_vel = data.at("Velocity").get<glm::vec2>();
    body.m_accel = data.at("Acceleration").get<glm::vec2>();
    body.m_pPos = data.at("Position").get<glm::vec2>();
    body.m_elasticity = data.at("Elasticity").get<float>();
    body.m_mass = data.at("Mass").get<float>();
    return body;
}

Collider readCollider(const nlohmann::json& data)
{
    Collider collider;
    // Here "Type" is required, unlike in the circle and rectangle readers.
    collider.type = readShape(data.at("Type"));
    readFlags(data, collider, false);
    return collider;
}

void readColliderCircle(const nlohmann::json& data, ColliderCircle& collider)
{
    // The shape is read into the caller's collider, so an absent "Type" leaves whatever value the
    // caller gave it.
    readOptionalShape(data, collider);
    readFlags(data, collider, true);
    collider.radius = data.at("CircleRadius").get<float>();
}

void readColliderRect(const nlohmann::json& data, ColliderRect& collider)
{
    readOptionalShape(data, collider);
    readFlags(data, collider, true);
    collider.m_wh.x = data.at("RectWidth").get<float>();
    collider.m_wh.y = data.at("RectHeight").get<float>();
}

HoverComponent readHoverComponent(const nlohmann::json& data)
{
    HoverComponent hover;
    // A null, an array or a number all yield the default component without any error.
    if (!data.is_object()) {
        return hover;
    }
    if (data.contains("Layer")) {
        const nlohmann::json& layer = data["Layer"];
        if (layer.is_boolean()) {
            // true gives layer 1, false layer 0.
            hover.Layer = layer.get<bool>() ? 1 : 0;
        } else if (layer.is_number()) {
            // Same low-32-bit rule as body kinds: 4294967295 reads as layer -1.
            hover.Layer = static_cast<std::int32_t>(static_cast<std::uint32_t>(integerBits(layer, "a hover layer")));
        } else {
            throwNotNumber(layer);
        }
    }
    if (data.contains("Enabled")) {
        // A number here is not turned into a boolean; get<bool> throws 302 for it.
        hover.Enabled = data["Enabled"].get<bool>();
    }
    return hover;
}

namespace {

// Offsets taken from an object: the collider kinds derive from Collider, so offsetof is
// not available for them.
template<class Owner, class Member>
std::size_t offsetIn(const Owner& owner, const Member& member)
{
    // The byte distance from the start of the object to the member, valid only while the member
    // lies inside that object.
    return static_cast<std::size_t>(reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&owner));
}

template<class Kind>
std::vector<ObjectMetaData> colliderMembers(const Kind& collider)
{
    // The five base flags, in this order, open the member list of every collider kind; each kind
    // appends its own members after them.
    return {memberMetaData<char>("type", offsetIn(collider, collider.type)),
            memberMetaData<bool>("mobile", offsetIn(collider, collider.mobile)),
            memberMetaData<bool>("physics", offsetIn(collider, collider.physics)),
            memberMetaData<bool>("enable", offsetIn(collider, collider.enable)),
            memberMetaData<bool>("noResolve", offsetIn(collider, collider.noResolve))};
}

// The members tools may edit, in the order they present them.
void registerPhysicsTypeMetaData()
{
    // A default instance serves only to take member addresses; its values are never read.
    const PhysicComponent body;
    registerTypeMetaData<PhysicComponent>(
        "PhysicComponent", {memberMetaData<glm::vec2>("m_vel", offsetIn(body, body.m_vel)),
                            memberMetaData<entityType>("type", offsetIn(body, body.type)),
                            memberMetaData<glm::vec2>("m_accel", offsetIn(body, body.m_accel)),
                            memberMetaData<glm::vec2>("m_pPos", offsetIn(body, body.m_pPos)),
                            memberMetaData<float>("m_elasticity", offsetIn(body, body.m_elasticity)),
                            memberMetaData<float>("m_mass", offsetIn(body, body.m_mass))});

    const ColliderRect rectangle;
    std::vector<ObjectMetaData> rectangleMembers = colliderMembers(rectangle);
    // The rectangle's size follows the five shared collider members.
    rectangleMembers.push_back(memberMetaData<glm::vec2>("m_wh", offsetIn(rectangle, rectangle.m_wh)));
    registerTypeMetaData<ColliderRect>("ColliderRect", std::move(rectangleMembers));

    const ColliderCircle circle;
    std::vector<ObjectMetaData> circleMembers = colliderMembers(circle);
    circleMembers.push_back(memberMetaData<float>("radius", offsetIn(circle, circle.radius)));
    registerTypeMetaData<ColliderCircle>("ColliderCircle", std::move(circleMembers));

    const ColliderEllipse ellipse;
    std::vector<ObjectMetaData> ellipseMembers = colliderMembers(ellipse);
    ellipseMembers.push_back(memberMetaData<float>("radius", offsetIn(ellipse, ellipse.radius)));
    // The ellipse lists both its radius and its coefficients after the shared members.
    ellipseMembers.push_back(memberMetaData<float>("coefficients", offsetIn(ellipse, ellipse.coefficients)));
    registerTypeMetaData<ColliderEllipse>("ColliderEllipse", std::move(ellipseMembers));

    const HoverComponent hover;
    registerTypeMetaData<HoverComponent>(
        "HoverComponent", {memberMetaData<std::optional<std::int32_t>>("Layer", offsetIn(hover, hover.Layer)),
                           memberMetaData<bool>("hovered", offsetIn(hover, hover.hovered)),
                           memberMetaData<bool>("Enabled", offsetIn(hover, hover.Enabled))});
}

// Placed here, with the records main always registers, so the linker keeps it.
[[maybe_unused]] const bool physicsTypesRegistered = (registerPhysicsTypeMetaData(), true);

// Every record here reads with no extra state (std::monostate), writes nothing back, and makes its
// component as a copy of the value read.
template<class Component>
ArchetypeInfo copiedRecord(RecordReadFunction<Component, std::monostate> read)
{
    return archetypeInfoBuilder<Component, Component>(std::move(read), writeNothing<Component>,
                                                      makeCopy<Component>);
}

} // namespace

void registerPhysicsRecords(ArchetypeManager& manager)
{
    // The lambdas ignore the manager and record-name arguments; each record depends only on its
    // own JSON.
    manager.registerType("C: PhysicsComponent",
                         copiedRecord<PhysicComponent>([](const nlohmann::json& data, ArchetypeManager&,
                                                          const std::string&, std::monostate&) {
                             return readPhysicComponent(data);
                         }));
    manager.registerType("C: Collider", copiedRecord<Collider>([](const nlohmann::json& data, ArchetypeManager&,
                                                                  const std::string&, std::monostate&) {
                             return readCollider(data);
                         }));
    manager.registerType("C: ColliderCircle",
                         copiedRecord<ColliderCircle>([](const nlohmann::json& data, ArchetypeManager&,
                                                         const std::string&, std::monostate&) {
                             // Built here and filled in place, since the circle and rectangle
                             // readers take the collider by reference.
                             ColliderCircle collider;
                             readColliderCircle(data, collider);
                             return collider;
                         }));
    manager.registerType("C: ColliderRect",
                         copiedRecord<ColliderRect>([](const nlohmann::json& data, ArchetypeManager&,
                                                       const std::string&, std::monostate&) {
                             ColliderRect collider;
                             readColliderRect(data, collider);
                             return collider;
                         }));
    manager.registerType("C: HoverComponent",
                         copiedRecord<HoverComponent>([](const nlohmann::json& data, ArchetypeManager&,
                                                         const std::string&, std::monostate&) {
                             return readHoverComponent(data);
                         }));
}

void addPhysicsContainers(Core::EntityManager& entityManager)
{
    // ColliderEllipse is given a table and member metadata, but none of the records registered
    // above reads one.
    entityManager.getOrCreateTable<Core::ComponentTable<PhysicComponent>>();
    entityManager.getOrCreateTable<Core::ComponentTable<ColliderCircle>>();
    entityManager.getOrCreateTable<Core::ComponentTable<ColliderEllipse>>();
    entityManager.getOrCreateTable<Core::ComponentTable<ColliderRect>>();
    entityManager.getOrCreateTable<Core::ComponentSparseTable<HoverComponent>>();
}
