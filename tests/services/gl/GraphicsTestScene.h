// A small world for drawing tests: an entity manager with the containers the renderer
// reads, a transform system and a graphics system whose window is opened at a small size
// (the picture is stretched, so world coordinates map to the same fractions of it).
#pragma once

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/EntityManager.h"
#include "engine/core/SubTexture.h"
#include "engine/core/Transform.h"
#include "engine/core/TransformSystem.h"
#include "engine/data/ColorComponent.h"
#include "engine/data/DataModelRecords.h"
#include "engine/services/gl/GraphicsComponent.h"
#include "engine/services/gl/GraphicsRecords.h"
#include "engine/services/gl/GLContext.h"
#include "engine/services/gl/GraphicsSystem.h"
#include "engine/services/gl/RandomComponent.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/XvfbDisplay.h"

namespace GlTest {

constexpr int windowWidth = 192;
constexpr int windowHeight = 108;

inline std::string shaderPath(const std::string& file) { return std::string(TAVORA_SOURCE_DIR) + "/Data/Shaders/" + file; }

inline GL::ProgramKey spriteProgram() {
    // Both programs share the sprite vertex shader and differ only in the fragment shader, so a
    // test can draw the same quad either textured or in a flat colour.
    return {{shaderPath("sprite.vert"), GL::glVertexShader}, {shaderPath("sprite.frag"), GL::glFragmentShader}};
}

inline GL::ProgramKey colorProgram() {
    return {{shaderPath("sprite.vert"), GL::glVertexShader}, {shaderPath("color.frag"), GL::glFragmentShader}};
}

struct Pixel {
    int r = 0, g = 0, b = 0;
};

// Each channel may be off by up to the tolerance, inclusive: with the default 8, (250, 3, 0) is
// near (255, 0, 0), but (246, 0, 0) is not.
inline bool near(const Pixel& pixel, int r, int g, int b, int tolerance = 8) {
    return std::abs(pixel.r - r) <= tolerance && std::abs(pixel.g - g) <= tolerance && std::abs(pixel.b - b) <= tolerance;
}

// Lets gtest print a Pixel in failure messages as "(r, g, b)".
inline std::ostream& operator<<(std::ostream& out, const Pixel& pixel) {
    return out << "(" << pixel.r << ", " << pixel.g << ", " << pixel.b << ")";
}

class Scene {
public:
    // addFirst registers containers of its own kinds before the usual ones.
    explicit Scene(void (*addFirst)(Core::EntityManager&) = nullptr) {
        TestSupport::keepWindowLibrariesLoaded();
        m_entities = std::make_shared<Core::EntityManager>();
        if (addFirst != nullptr) addFirst(*m_entities);
        addDataModelContainers(*m_entities);
        GL::registerGraphicsContainers(*m_entities);
        m_transforms = std::make_shared<TransformSystem>(m_entities);
        m_graphics = std::make_shared<GL::GraphicsSystem>(m_entities, m_transforms);
        m_graphics->m_windowSize = {windowWidth, windowHeight};
        m_graphics->m_frameRateCap = 0.0;
    }

    // Entities are cleared first so their components, which hold material and mesh handles, are
    // gone before the graphics system runs its Shutdown phase.
    ~Scene() {
        m_entities->clear();
        m_graphics->run(Core::Phases::Shutdown);
    }

    // True only when the Initialize phase reports Continue; a test should check it before it
    // renders or reads pixels.
    bool open() { return m_graphics->run(Core::Phases::Initialize) == Core::SystemStatus::Continue; }

    GL::MeshHandle quad() {
        // The quad is built on the first call and cached in m_quad, so every sprite shares one
        // mesh handle. It is a unit square centred on the origin, made of two triangles, with v
        // running opposite to y: the corner at y = -0.5 has v = 1.
        if (!m_quad) {
            auto vertex = [](float x, float y, float u, float v) { return GL::Vertex{{x, y}, {u, v}, {1, 1, 1, 1}}; };
            GL::MeshPackageRead package;
            package.m_meshes.push_back({"Quad",
                                        {vertex(-0.5f, -0.5f, 0, 1), vertex(0.5f, -0.5f, 1, 1), vertex(0.5f, 0.5f, 1, 0),
                                         vertex(-0.5f, -0.5f, 0, 1), vertex(0.5f, 0.5f, 1, 0), vertex(-0.5f, 0.5f, 0, 0)},
                                        GL::glTriangles});
            m_quad = GL::makeMeshPackage(package).at("Quad");
        }
        return *m_quad;
    }

    Core::EntityId sprite(const GL::MaterialHandle& material, glm::vec2 position, glm::vec2 scale,
                          std::optional<glm::vec4> color = std::nullopt) {
        // The sprite's rotation is zero and its size is its scale times the unit quad. A
        // ColorComponent is added only when a colour is given.
        const Core::EntityId id = m_entities->createEntity();
        m_entities->getTable<Transform>()->set(id, Transform{position, scale, 0.0f});
        m_entities->getTable<GL::GraphicsComponent>()->set(id, GL::GraphicsComponent{material, quad(), true});
        if (color) m_entities->getTable<ColorComponent>()->set(id, ColorComponent(*color));
        return id;
    }

    void render() { m_graphics->renderGraphics(); }

    // The colour at a world position, read back from the drawn (not yet presented) frame.
    Pixel at(glm::vec2 world) const {
        // World positions go to clip space through the camera offset and world scale, then to
        // pixels. With world equal to the camera offset, clip is (0, 0), so x = 0.5 * 192 = 96 and
        // y = 0.5 * 108 = 54. The back buffer is read because render() draws without presenting,
        // so this must follow render() on the same context.
        const glm::vec2 clip = (world - m_graphics->m_cameraOffset) * m_graphics->m_worldScale;
        const int x = static_cast<int>((clip.x + 1.0f) * 0.5f * windowWidth);
        const int y = static_cast<int>((clip.y + 1.0f) * 0.5f * windowHeight);
        std::array<unsigned char, 4> rgba{};
        glReadBuffer(GL_BACK);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // Alpha is dropped; only red, green and blue are compared.
        return Pixel{rgba[0], rgba[1], rgba[2]};
    }

    std::shared_ptr<Core::EntityManager> m_entities;
    std::shared_ptr<TransformSystem> m_transforms;
    std::shared_ptr<GL::GraphicsSystem> m_graphics;
    // Empty until quad() is first called.
    std::optional<GL::MeshHandle> m_quad;
};

}  // namespace GlTest
