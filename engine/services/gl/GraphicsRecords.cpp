/*
 * Turns JSON records into read structs, and read structs into renderer handles and the drawable
 * component, then registers both steps with the archetype manager under their type names. The read
 * functions only parse. Names in a record are looked up later, in the make functions, through
 * requireArchetype against the stored read records. Keys are built from what is found, and a
 * handle is acquired for each key. makeGraphicsComponent builds its material key from the stored
 * "Material" read record, not from a made Material instance. It takes its mesh from a made
 * MeshPackage's map.
 */
#include "engine/services/gl/GraphicsRecords.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/ComponentContainer.h"
#include "engine/core/EntityManager.h"
#include "engine/core/JsonHelpers.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeInfo.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/ColorComponent.h"
#include "engine/services/gl/GraphicsSystem.h"
#include "engine/services/gl/RandomComponent.h"

namespace GL {

namespace {

// Optional keys are read only when the value is an object that has them.
template <typename T>
void readOptional(const nlohmann::json& data, const char* key, T& field) {
    // A value that is not an object, or an object without the key, leaves the field at its
    // default. A key that is present but of the wrong type throws from get.
    if (data.is_object() && data.contains(key)) field = data.at(key).get<T>();
}

// The label passed to readJsonInteger names the key, e.g. a texture's "WrapS". What the integer
// must be is readJsonInteger's rule.
void readOptionalEnumerant(const nlohmann::json& data, const char* key, unsigned int& field) {
    if (data.is_object() && data.contains(key)) {
        field = readJsonInteger<unsigned int>(data.at(key), std::string("a texture's \"") + key + "\"");
    }
}

// The members tools may edit. Here, with the records every program that draws registers,
// so the linker keeps them.
[[maybe_unused]] const bool graphicsComponentReadRegistered = registerTypeMetaData<GraphicsComponentRead>(
    "GraphicsComponentRead",
    {memberMetaData<std::string>("m_materialArchetype", offsetof(GraphicsComponentRead, m_materialArchetype)),
     memberMetaData<std::string>("m_mesh", offsetof(GraphicsComponentRead, m_mesh))});

// Registration runs at static initialization, because each bool's initializer calls
// registerTypeMetaData. The component exposes its two handles and the enabled flag.
[[maybe_unused]] const bool graphicsComponentRegistered = registerTypeMetaData<GraphicsComponent>(
    "GraphicsComponent", {memberMetaData<MaterialHandle>("m_material", offsetof(GraphicsComponent, m_material)),
                          memberMetaData<MeshHandle>("m_mesh", offsetof(GraphicsComponent, m_mesh)),
                          memberMetaData<bool>("m_enabled", offsetof(GraphicsComponent, m_enabled))});

// All three keys are required: a missing one throws from at. Each value is converted with get into
// a glm vector.
Vertex readVertex(const nlohmann::json& data) {
    Vertex vertex;
    vertex.m_position = data.at("Position").get<glm::vec2>();
    vertex.m_uv = data.at("UV").get<glm::vec2>();
    vertex.m_color = data.at("Color").get<glm::vec4>();
    return vertex;
}

}  // namespace

// Two forms. A bare string is the filename, with every other setting at its default. An object
// needs "Filename", and the wrap, filter and border keys are optional.
TextureRead readTexture(const nlohmann::json& data, ArchetypeManager&, const std::string&, std::monostate&) {
    TextureRead texture;
    // Set before the branch, so both forms default the magnification filter to linear unless
    // "MagFilter" overrides it. For example, "Sprites.png" gives filename Sprites.png with
    // m_magFilter glLinear.
    texture.m_magFilter = glLinear;
    if (data.is_string()) {
        texture.m_filename = data.get<std::string>();
        return texture;
    }
    texture.m_filename = data.at("Filename").get<std::string>();
    readOptionalEnumerant(data, "WrapS", texture.m_wrapS);
    readOptionalEnumerant(data, "WrapT", texture.m_wrapT);
    readOptionalEnumerant(data, "MinFilter", texture.m_minFilter);
    readOptionalEnumerant(data, "MagFilter", texture.m_magFilter);
    readOptional(data, "BorderColor", texture.m_borderColor);
    return texture;
}

ShaderRead readShader(const nlohmann::json& data, ArchetypeManager&, const std::string&, std::monostate&) {
    ShaderRead shader;
    shader.m_filename = data.at("Filename").get<std::string>();
    // Both keys are required. The shader type goes through readJsonInteger rather than get, so a
    // bad value is reported as a shader's "ShaderType".
    shader.m_shaderType = readJsonInteger<unsigned int>(data.at("ShaderType"), "a shader's \"ShaderType\"");
    return shader;
}

// The two values are "Shader" archetype names, kept as strings here. They are resolved only when
// makeProgramKey runs.
ProgramRead readProgram(const nlohmann::json& data, ArchetypeManager&, const std::string&, std::monostate&) {
    ProgramRead program;
    program.m_vertexShader = data.at("VertexShader").get<std::string>();
    program.m_fragmentShader = data.at("FragmentShader").get<std::string>();
    return program;
}

MaterialRead readMaterial(const nlohmann::json& data, ArchetypeManager&, const std::string&, GraphicsContext&) {
    MaterialRead material;
    // "TextureName" is the only optional key: a material without it has no texture in its key.
    // "ProgramName" and "Layer" are required.
    if (data.is_object() && data.contains("TextureName")) material.m_textureName = data.at("TextureName").get<std::string>();
    material.m_programName = data.at("ProgramName").get<std::string>();
    material.m_layer = readJsonInteger<int>(data.at("Layer"), "a material's \"Layer\"");
    return material;
}

CPUMeshRead readCPUMesh(const nlohmann::json& data, ArchetypeManager&, const std::string&, std::monostate&) {
    CPUMeshRead mesh;
    mesh.m_name = data.at("Name").get<std::string>();
    // Taking the list as an array gives the library's "type must be array" error otherwise.
    for (const nlohmann::json& vertex : data.at("Vertices").get<std::vector<nlohmann::json>>()) {
        mesh.m_vertices.push_back(readVertex(vertex));
    }
    // The key is spelled "Primative" in the data, and only that spelling is read.
    mesh.m_primitive = readJsonInteger<unsigned int>(data.at("Primative"), "a mesh's \"Primative\"");
    return mesh;
}

MeshPackageRead readMeshPackage(const nlohmann::json& data, ArchetypeManager& archetypes, const std::string& name,
                                std::monostate& context) {
    MeshPackageRead package;
    // A null value is an empty package.
    if (data.is_null()) return package;
    // An array or object is iterated by value, each element read as one CPUMesh record. An
    // object's keys are ignored, so one mesh record written as a bare object is not taken as a
    // single mesh.
    if (data.is_array() || data.is_object()) {
        for (const nlohmann::json& mesh : data) package.m_meshes.push_back(readCPUMesh(mesh, archetypes, name, context));
        return package;
    }
    package.m_meshes.push_back(readCPUMesh(data, archetypes, name, context));
    return package;
}

// "MaterialArchetype" and "MeshDataName" are required, and "Enabled" defaults to true. Both names
// are resolved in makeGraphicsComponent.
GraphicsComponentRead readGraphicsComponent(const nlohmann::json& data, ArchetypeManager&, const std::string&,
                                            GraphicsContext&) {
    GraphicsComponentRead graphics;
    graphics.m_materialArchetype = data.at("MaterialArchetype").get<std::string>();
    graphics.m_mesh = data.at("MeshDataName").get<std::string>();
    readOptional(data, "Enabled", graphics.m_enabled);
    return graphics;
}

TextureHandle makeTexture(const TextureRead& read, ArchetypeManager&, std::monostate&, std::monostate&) {
    // The key is built from the whole read record, so two records with the same settings give the
    // same key.
    return TextureHandle::acquire(TextureKey(read));
}

ShaderHandle makeShader(const ShaderRead& read, ArchetypeManager&, std::monostate&, std::monostate&) {
    // The read record itself is the key.
    return ShaderHandle::acquire(read);
}

ProgramKey makeProgramKey(const ProgramRead& read, ArchetypeManager& archetypes) {
    // The vertex shader's record is looked up first. A missing name stops the make with the error
    // requireArchetype raises.
    return ProgramKey{archetypes.requireArchetype<ShaderRead>(read.m_vertexShader),
                      archetypes.requireArchetype<ShaderRead>(read.m_fragmentShader)};
}

ProgramHandle makeProgram(const ProgramRead& read, ArchetypeManager& archetypes, std::monostate&, std::monostate&) {
    return ProgramHandle::acquire(makeProgramKey(read, archetypes));
}

// The key depends on up to four stored records: the texture, the program, and the program's two
// shaders. For example, {"TextureName":"Sprites","ProgramName":"Basic"} needs Texture "Sprites",
// Program "Basic" and both Shader records named in Basic to be loaded.
MaterialKey makeMaterialKey(const MaterialRead& read, ArchetypeManager& archetypes) {
    MaterialKey key;
    key.m_layer = read.m_layer;
    // With no texture name, key.m_texture keeps its default.
    if (read.m_textureName) key.m_texture = TextureKey(archetypes.requireArchetype<TextureRead>(*read.m_textureName));
    key.m_program = makeProgramKey(archetypes.requireArchetype<ProgramRead>(read.m_programName), archetypes);
    return key;
}

MaterialHandle makeMaterial(const MaterialRead& read, ArchetypeManager& archetypes, GraphicsContext&, std::monostate&) {
    return MaterialHandle::acquire(makeMaterialKey(read, archetypes));
}

MeshHandle resolveMeshReference(const std::string& reference, ArchetypeManager& archetypes) {
    // Splits at the second '='. For example, "Level1=Meshes=Quad=Big" has '=' at 6 and 13, giving
    // package "Level1=Meshes" and mesh "Quad=Big".
    const std::size_t first = reference.find('=');
    const std::size_t second = first == std::string::npos ? std::string::npos : reference.find('=', first + 1);
    if (second == std::string::npos) {
        // Fewer than two '=' is rejected before any lookup.
        throw std::runtime_error("Mesh reference \"" + reference + "\" is not of the form scene=package=mesh");
    }
    const std::string packageReference = reference.substr(0, second);
    const std::string meshName = reference.substr(second + 1);
    // The first two parts form a scene object reference to a made MeshPackage's MeshMap.
    const MeshMap& meshes = *archetypes.getSceneObject<MeshMap>(packageReference);
    const auto mesh = meshes.find(meshName);
    if (mesh == meshes.end()) {
        // The message names both the mesh and the package it was sought in.
        throw std::runtime_error("Couldn't find mesh named " + meshName + " in " + packageReference);
    }
    return mesh->second;
}

GraphicsComponent makeGraphicsComponent(const GraphicsComponentRead& read, ArchetypeManager& archetypes,
                                        GraphicsContext&, std::monostate&) {
    // The material record is fetched before the mesh is resolved, so a bad material name throws
    // first. The key comes from the read record, and the material handle is acquired here.
    const MaterialRead& material = archetypes.requireArchetype<MaterialRead>(read.m_materialArchetype);
    MeshHandle mesh = resolveMeshReference(read.m_mesh, archetypes);
    return GraphicsComponent(MaterialHandle::acquire(makeMaterialKey(material, archetypes)), std::move(mesh),
                             read.m_enabled);
}

// Dense tables for graphics and random components, and a sparse one for colors. The header asks
// for this before the graphics system is made, and registerGraphicsRecords calls it again.
void registerGraphicsContainers(Core::EntityManager& entities) {
    entities.getOrCreateTable<Core::ComponentTable<GraphicsComponent>>();
    entities.getOrCreateTable<Core::ComponentTable<RandomComponent>>();
    entities.getOrCreateTable<Core::ComponentSparseTable<ColorComponent>>();
}

void registerGraphicsRecords(ArchetypeManager& archetypes, Core::EntityManager& entities,
                             const std::shared_ptr<GraphicsSystem>& graphics) {
    // Containers come first, then the seven record types. Only "Material" and "C: Graphics" take
    // the GraphicsSystem as context; the others use std::monostate.
    registerGraphicsContainers(entities);
    archetypes.registerType("Texture", archetypeInfoBuilder<TextureRead, TextureHandle>(
                                           readTexture, writeNothing<TextureRead>, makeTexture));
    archetypes.registerType("Shader", archetypeInfoBuilder<ShaderRead, ShaderHandle>(readShader, writeNothing<ShaderRead>,
                                                                                      makeShader));
    archetypes.registerType("Program", archetypeInfoBuilder<ProgramRead, ProgramHandle>(
                                           readProgram, writeNothing<ProgramRead>, makeProgram));
    archetypes.registerType("Material", archetypeInfoBuilder<MaterialRead, MaterialHandle, GraphicsContext>(
                                            readMaterial, writeNothing<MaterialRead, GraphicsContext>, makeMaterial,
                                            graphics));
    // makeCPUMesh and makeMeshPackage take only the read record. These lambdas fit them to the
    // four-argument make signature the builder expects.
    archetypes.registerType("CPUMesh", archetypeInfoBuilder<CPUMeshRead, CPUMesh>(
                                           readCPUMesh, writeNothing<CPUMeshRead>,
                                           [](const CPUMeshRead& read, ArchetypeManager&, std::monostate&,
                                              std::monostate&) { return makeCPUMesh(read); }));
    archetypes.registerType("MeshPackage", archetypeInfoBuilder<MeshPackageRead, MeshMap>(
                                               readMeshPackage, writeNothing<MeshPackageRead>,
                                               [](const MeshPackageRead& read, ArchetypeManager&, std::monostate&,
                                                  std::monostate&) { return makeMeshPackage(read); }));
    archetypes.registerType("C: Graphics", archetypeInfoBuilder<GraphicsComponentRead, GraphicsComponent, GraphicsContext>(
                                               readGraphicsComponent, writeNothing<GraphicsComponentRead, GraphicsContext>,
                                               makeGraphicsComponent, graphics));
}

}  // namespace GL
