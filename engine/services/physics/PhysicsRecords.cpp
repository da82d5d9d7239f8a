#include "engine/services/physics/PhysicsRecords.h"

#include "engine/core/JsonHelpers.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Converting a double outside the 64-bit integer range is undefined, so such a
// number is refused before it is truncated.
std::int64_t truncateFloat(const nlohmann::json& value, const char* what)
{
    const double number = value.get<double>();
    const double limit = std::ldexp(1.0, 63);
    if (!(number >= -limit && number < limit)) {
        throw nlohmann::json::out_of_range::create(406, "number " + value.dump() + " does not fit " + what, &value);
    }
    return static_cast<std::int64_t>(number);
}

// Integers keep their low bits, floating-point numbers are truncated toward zero.
// Booleans and other kinds are left to the library, which raises type_error 302.
std::uint64_t integerBits(const nlohmann::json& value, const char* what)
{
    if (value.is_number_float()) {
        return static_cast<std::uint64_t>(truncateFloat(value, what));
    }
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>();
    }
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
}

[[noreturn]] void throwNotNumber(const nlohmann::json& value)
{
    throw nlohmann::json::type_error::create(302, std::string("type must be number, but is ") + value.type_name(),
                                             &value);
}

entityType readBodyKind(const nlohmann::json& value)
{
    if (!value.is_number()) {
        throwNotNumber(value);
    }
    return static_cast<entityType>(static_cast<std::int32_t>(static_cast<std::uint32_t>(integerBits(value, "a body kind"))));
}

std::uint8_t readShape(const nlohmann::json& value)
{
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    if (!value.is_number()) {
        throwNotNumber(value);
    }
    return static_cast<std::uint8_t>(integerBits(value, "a collider shape"));
}

// The four flags in their reading order. "C: Collider" has no "NoResolve".
void readFlags(const nlohmann::json& data, Collider& collider, bool withNoResolve)
{
    collider.mobile = data.at("Mobile").get<bool>();
    collider.physics = data.at("Physics").get<bool>();
    collider.enable = data.at("Enable").get<bool>();
    if (withNoResolve) {
        collider.noResolve = data.at("NoResolve").get<bool>();
    }
}

void readOptionalShape(const nlohmann::json& data, Collider& collider)
{
    if (data.is_object() && data.contains("Type")) {
        collider.type = readShape(data["Type"]);
    }
}

} // namespace

PhysicComponent readPhysicComponent(const nlohmann::json& data)
{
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
    collider.type = readShape(data.at("Type"));
    readFlags(data, collider, false);
    return collider;
}

void readColliderCircle(const nlohmann::json& data, ColliderCircle& collider)
{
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
    if (!data.is_object()) {
        return hover;
    }
    if (data.contains("Layer")) {
        const nlohmann::json& layer = data["Layer"];
        if (layer.is_boolean()) {
            hover.Layer = layer.get<bool>() ? 1 : 0;
        } else if (layer.is_number()) {
            hover.Layer = static_cast<std::int32_t>(static_cast<std::uint32_t>(integerBits(layer, "a hover layer")));
        } else {
            throwNotNumber(layer);
        }
    }
    if (data.contains("Enabled")) {
        hover.Enabled = data["Enabled"].get<bool>();
    }
    return hover;
}
