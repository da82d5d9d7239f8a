// What the game's renderer and the editor build's renderer do alike around their window:
// report the window library's errors, follow the window's size, and delete every GL object
// before the context goes.
#pragma once

struct GLFWwindow;

namespace GL {

// The window library's error callback: one Error line with the code and the text. Without a
// window manager that knows full-screen windows the library cannot minimise one that lost
// the focus, and says so; that report is a Warning, for the program goes on unharmed.
void glfwErrorCallback(int code, const char* description);

// Keeps the viewport the size of the window.
void windowSizeCallback(GLFWwindow* window, int width, int height);

// Deletes the GL objects of everything cached or alive while the context still exists;
// whatever is released later skips its GL delete.
void releaseAllGLObjects();

}  // namespace GL
