// What the game's renderer and the editor build's renderer do alike around their window:
// open it with its GL context, report the window library's errors, follow the window's
// size, and delete every GL object before the context goes.
#pragma once

struct GLFWwindow;

namespace GL {

// Starts the window library and opens a window of the given size with a current OpenGL 4.3
// core context, its functions loaded, alpha blending on and the viewport following the
// window's size; the GL objects know a context exists from then on. On a failure the
// reason is logged, nothing is left open and the result is null.
GLFWwindow* openWindow(int width, int height, const char* title);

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
