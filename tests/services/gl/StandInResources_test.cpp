// Stand-in resources make no GL call, so these tests run without a window; what they
// check is that the caches keep their keys, ids and counts as with real resources.
#include "engine/services/gl/StandInResources.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/services/gl/Material.h"
#include "engine/services/gl/Mesh.h"
#include "engine/services/text/Font.h"
#include "engine/services/text/StandInFonts.h"
#include "engine/services/text/TextRecords.h"
#include "tests/support/StandInResources.h"
#include "tests/support/TempDirectory.h"

namespace {

GL::ShaderRead shader(const std::string& file, unsigned int type) { return GL::ShaderRead{file, type}; }

// Builds a material key from the texture file name, the sprite shader pair and a layer; equal
// arguments give equal keys, which the sharing checks rely on.
GL::MaterialKey materialKey(const std::string& textureFile, int layer) {
    GL::MaterialKey key;
    GL::TextureRead texture;
    texture.m_filename = textureFile;
    key.m_texture = GL::TextureKey(texture);
    key.m_program = GL::ProgramKey{shader("sprite.vert", GL::glVertexShader), shader("sprite.frag", GL::glFragmentShader)};
    key.m_layer = layer;
    return key;
}

TEST(StandInResources, MaterialsShareAndReleaseTheirTextureAndProgramAsRealOnesDo) {
    TestSupport::ScopedStandInResources standIns;
    TestSupport::TempDirectory folder;
    // A 3 x 2 binary PPM: the stand-in texture still learns its size from the file.
    const std::string image = folder.write("face.ppm", "P6\n3 2\n255\n" + std::string(18, '\x7f')).string();

    auto& textures = GL::TextureHandle::Cache::instance();
    auto& programs = GL::ProgramHandle::Cache::instance();
    auto& shaders = GL::ShaderHandle::Cache::instance();
    // The counts are taken before the block so that, once every handle in it is gone, both caches
    // can be shown back at their earlier sizes.
    const std::size_t texturesBefore = textures.size();
    const std::size_t programsBefore = programs.size();
    {
        const GL::MaterialHandle first = GL::MaterialHandle::acquire(materialKey(image, 2));
        const GL::MaterialHandle sameKey = GL::MaterialHandle::acquire(materialKey(image, 2));
        // Differs from the first key only in layer, so it gets its own material but shares the
        // texture and the program.
        const GL::MaterialHandle otherLayer = GL::MaterialHandle::acquire(materialKey(image, 3));

        EXPECT_EQ(first, sameKey);
        EXPECT_NE(first, otherLayer);
        EXPECT_EQ(first.getKey(), materialKey(image, 2));
        ASSERT_TRUE(first.get().m_texture.has_value());
        EXPECT_EQ(*first.get().m_texture, *otherLayer.get().m_texture);
        // Two, not three: first and sameKey are one material, and otherLayer adds the second hold.
        EXPECT_EQ(textures.count(first.get().m_texture->id()), 2);
        EXPECT_EQ(programs.count(first.get().m_program.id()), 2);
        EXPECT_EQ(first.get().m_texture->get().m_width, 3);
        EXPECT_EQ(first.get().m_texture->get().m_height, 2);
        // Id 0 shows that no texture object was created, while the width and height still came
        // from the file header.
        EXPECT_EQ(first.get().m_texture->get().m_id, 0u);
        EXPECT_TRUE(first.get().m_program.get().linked());
        // As after a real link, the program no longer holds its shaders.
        EXPECT_EQ(shaders.find(shader("sprite.vert", GL::glVertexShader)), 0u);
    }
    EXPECT_EQ(textures.size(), texturesBefore);
    EXPECT_EQ(programs.size(), programsBefore);

    // Both meshes go into one package in order, so Line's range starts after Quad's six vertices.
    const GL::MeshMap meshes = GL::makeMeshPackage(
        GL::MeshPackageRead{{GL::CPUMeshRead{"Quad", std::vector<GL::Vertex>(6), GL::glTriangles},
                             GL::CPUMeshRead{"Line", std::vector<GL::Vertex>(2), 1}}});
    EXPECT_EQ(meshes.at("Line").m_first, 6);
    EXPECT_EQ(meshes.at("Line").m_count, 2);
    // Vertex array 0: no vertex array object was created for the package.
    EXPECT_EQ(meshes.at("Quad").m_package->m_vertexArray, 0u);
}

TEST(StandInResources, FontsOfAnyPathAreMadeWithoutReadingAFile) {
    TestSupport::ScopedStandInResources standIns;
    // The path names no existing file, yet acquire succeeds and later acquires of the same path
    // return the same handle.
    const FontHandle font = FontHandle::acquire("Assets/Fonts/NoSuchFont.ttf");
    const FontHandle again = FontHandle::acquire("Assets/Fonts/NoSuchFont.ttf");
    const FontHandle other = FontHandle::acquire("Assets/Fonts/Other.ttf");

    EXPECT_EQ(font, again);
    EXPECT_NE(font, other);
    // A font built without a file has no kerning pairs.
    EXPECT_EQ(font.get().kerning('A', 'V'), 0);
    const GL::ProgramKey program{shader("text.vert", GL::glVertexShader), shader("text.frag", GL::glFragmentShader)};
    const GL::MaterialHandle material = GL::MaterialHandle::acquire(textMaterialKey(font.get(), program, 5));
    const GL::MaterialHandle otherMaterial = GL::MaterialHandle::acquire(textMaterialKey(other.get(), program, 5));
    // Text materials of different fonts are different keys, even with the same program and layer.
    EXPECT_NE(material, otherMaterial);
}

}  // namespace
