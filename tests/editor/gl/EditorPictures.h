// Pictures the editor build's window tests read back: the window's pixels or the off-screen
// target's, as OpenGL stores them (bottom row first).
#pragma once

#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "editor/EditorRenderer.h"

namespace EditorTest {

// The editor build's own folder, where it finds its data.
inline const std::filesystem::path editorFolder = std::string(TAVORA_BINARY_DIR) + "/editor";

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    // Rows counted from the bottom, as OpenGL counts them.
    std::array<int, 3> fromBottom(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    // Rows counted from the top, as ImGui places windows.
    std::array<int, 3> fromTop(int x, int y) const { return fromBottom(x, height - 1 - y); }
    std::size_t colours() const {
        std::set<std::uint32_t> seen;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) seen.insert(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
        return seen.size();
    }
};

// The off-screen target's picture.
inline Picture readRenderTarget(const EditorGL::GraphicsSystem& graphics) {
    Picture picture;
    picture.width = graphics.m_renderTargetSize[0];
    picture.height = graphics.m_renderTargetSize[1];
    picture.rgb.resize(static_cast<std::size_t>(picture.width * picture.height * 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, graphics.m_renderTexture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, picture.rgb.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return picture;
}

}  // namespace EditorTest
