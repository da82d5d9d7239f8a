/*
 * Lays out text components and queues their glyphs for drawing. run resolves the shared glyph mesh
 * and program key in the AfterFirstLoad phase and calls render in the Render phase; textProgram
 * and textMesh resolve the same values on first use when a text is made earlier. render walks the
 * TextComponent table, updates each component's layout and turns its glyphs into instance data at
 * the entity's world position. It adds each instance to the component's material with the text
 * mesh. A missing mesh is logged once and skips that frame's text, and an optional stop callback
 * can end the walk early.
 */
#include "engine/services/text/TextSystem.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/Logger.h"
#include "engine/services/text/TextLayout.h"

TextSystem::TextSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<GL::GraphicsSystem> graphics,
                       std::shared_ptr<TransformSystem> transforms, std::shared_ptr<ArchetypeManager> archetypes)
    : Core::System<TextComponent>(std::move(entities)),
      m_graphicsSystem(std::move(graphics)),
      m_archetypeManager(std::move(archetypes)),
      m_transformSystem(std::move(transforms)) {}

Core::SystemStatus TextSystem::run(Core::Phase phase) {
    if (phase == Core::Phases::AfterFirstLoad) {
        resolveTextMesh();
        resolveTextProgram();
    } else if (phase == Core::Phases::Render) {
        render();
    }
    return Core::SystemStatus::Continue;
}

void TextSystem::resolveTextMesh() {
    // The reference names a scene file and an object inside it; the mesh is then looked up by name
    // in that package, and a missing name throws.
    const GL::MeshMap& package = *m_archetypeManager->getSceneObject<GL::MeshMap>(meshPackageReference);
    const auto mesh = package.find(meshName);
    if (mesh == package.end()) {
        throw std::runtime_error(std::string("Text mesh \"") + meshName + "\" is missing from " + meshPackageReference);
    }
    m_textMesh = mesh->second;
}

void TextSystem::resolveTextProgram() {
    // Only the key is kept: text materials acquire the program again through it, so the
    // program leaves the cache when no text is left.
    const auto program = m_archetypeManager->getArchetypeAs<GL::ProgramHandle>(programArchetype);
    m_textProgram = program.getKey();
}

const GL::ProgramKey& TextSystem::textProgram() {
    // Lazily resolved for texts made before AfterFirstLoad; a missing archetype throws to the
    // caller here.
    if (!m_textProgram) resolveTextProgram();
    return *m_textProgram;
}

const GL::MeshHandle& TextSystem::textMesh() {
    if (!m_textMesh) resolveTextMesh();
    return *m_textMesh;
}

void TextSystem::render() {
    // Retried every frame until found, so a package loaded later starts text drawing without a
    // restart; only the log is limited to once.
    if (!m_textMesh) {
        try {
            resolveTextMesh();
        } catch (const std::runtime_error& error) {
            // Logged once: without the mesh no text can be drawn, and the rest of the
            // frame still can.
            if (!m_reportedMissingMesh) logError.log("Text is not drawn: ", error.what());
            m_reportedMissingMesh = true;
            return;
        }
    }
    // Reused across texts and cleared per text, so one buffer serves the whole walk.
    std::vector<InstanceData> instances;
    std::size_t visited = 0;
    table<TextComponent>().forEach([&](Core::EntityId id, TextComponent& text) {
        // visited only counts while a callback is set; with stopPollTexts 256 the callback is
        // asked on the 1st, 257th, 513th text and so on, and returning true ends forEach.
        if (m_stopRequested && visited++ % stopPollTexts == 0 && m_stopRequested()) return true;
        // Components whose font or material handle is empty are passed over.
        if (text.m_font.empty() || text.m_material.empty()) return false;
        updateTextLayout(text);
        instances.clear();
        // Glyph positions are offset from the entity's world position taken from the transform
        // system.
        appendGlyphInstances(text, text.m_font.get(), m_transformSystem->getWorldPosition(id), instances);
        GL::Material& material = text.m_material.get();
        for (const InstanceData& instance : instances) material.addInstance(*m_textMesh, instance);
        return false;
    });
}
