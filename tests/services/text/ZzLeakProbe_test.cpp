/*
 * Opens a GL test scene and acquires a program handle, from the sprite shaders in one test and
 * from the text vertex and fragment shaders in the other.
 */
#include <gtest/gtest.h>
#include "tests/services/gl/GraphicsTestScene.h"
#include "engine/services/gl/Program.h"
// The handle is declared after the scene, so it is destroyed before the scene's window.
TEST(LeakProbe, Sprite) { GlTest::Scene scene; ASSERT_TRUE(scene.open()); auto p = GL::ProgramHandle::acquire(GlTest::spriteProgram()); }
TEST(LeakProbe, Text) { GlTest::Scene scene; ASSERT_TRUE(scene.open()); auto p = GL::ProgramHandle::acquire({{GlTest::shaderPath("text.vert"), GL::glVertexShader}, {GlTest::shaderPath("text.frag"), GL::glFragmentShader}}); }
