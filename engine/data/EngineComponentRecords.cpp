/*
 * Parsers that turn one component's JSON into the component itself; the manager, name and context
 * arguments are ignored. A missing required key or a value of the wrong type throws the JSON
 * library's exception, and no partial component is returned.
 */
#include "engine/data/EngineComponentRecords.h"

#include "engine/core/JsonHelpers.h"

Transform readTransform(const nlohmann::json& data, ArchetypeManager&, const std::string&, std::monostate&)
{
    Transform transform;
    // at() throws out_of_range when the key is absent.
    transform.m_pos = data.at("Position").get<glm::vec2>();
    transform.m_scale = data.at("Scale").get<glm::vec2>();
    transform.m_rotation = data.at("Rotation").get<float>();
    return transform;
}

SubTexture readSubTexture(const nlohmann::json& data, ArchetypeManager&, const std::string&, std::monostate&)
{
    SubTexture subTexture;
    subTexture.m_uv1 = data.at("UV_1").get<glm::vec2>();
    subTexture.m_uv2 = data.at("UV_2").get<glm::vec2>();
    subTexture.index = data.at("Index").get<glm::u16vec2>();
    // Without Padding the SubTexture keeps its default padding.
    if (data.is_object() && data.contains("Padding")) {
        subTexture.m_padding = data["Padding"].get<glm::vec2>();
    }
    return subTexture;
}

NameComponent readNameComponent(const nlohmann::json& data, ArchetypeManager&, const std::string&, std::monostate&)
{
    // A non-string value throws type_error.
    return NameComponent{data.get<std::string>()};
}

DeriveComponent readDeriveComponent(const nlohmann::json& data, ArchetypeManager&, const std::string&,
                                    std::monostate&)
{
    DeriveComponent derive;
    // Default: all three bits set, and kept when the data is neither an array nor an object.
    derive.m_derive = DeriveComponent::Scale | DeriveComponent::Position | DeriveComponent::Rotation;
    if (data.is_array()) {
        // The array form rebuilds the mask from scratch: ["Scale"] gives Scale alone, unknown
        // names are skipped, and [] gives 0.
        derive.m_derive = 0;
        for (const nlohmann::json& part : data) {
            if (part == "Position") {
                derive.m_derive |= DeriveComponent::Position;
            } else if (part == "Rotation") {
                derive.m_derive |= DeriveComponent::Rotation;
            } else if (part == "Scale") {
                derive.m_derive |= DeriveComponent::Scale;
            }
        }
        return derive;
    }
    if (!data.is_object()) {
        return derive;
    }
    // The object form starts from all three bits and changes only the keys present: {"Rotation":
    // false} leaves Position|Scale.
    const std::pair<const char*, char> parts[] = {
        {"Position", DeriveComponent::Position},
        {"Rotation", DeriveComponent::Rotation},
        {"Scale", DeriveComponent::Scale},
    };
    for (const auto& [key, bit] : parts) {
        if (!data.contains(key)) {
            continue;
        }
        if (data[key].get<bool>()) {
            derive.m_derive |= bit;
        } else {
            // Inverts the bit and narrows it back to char, so the AND clears only that one flag.
            derive.m_derive &= static_cast<char>(~bit);
        }
    }
    return derive;
}

ColorComponent readColorComponent(const nlohmann::json& data, ArchetypeManager&, const std::string&, std::monostate&)
{
    return ColorComponent(data.get<glm::vec4>());
}
