# Every third-party library comes from Debian's packages; each becomes one
# imported target so subsystem libraries name what they use.
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(glm REQUIRED)
find_package(OpenGL REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(GLFW3 REQUIRED IMPORTED_TARGET glfw3)
pkg_check_modules(GLEW REQUIRED IMPORTED_TARGET glew)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)

# stb is header-only in Debian (plus a small library for some parts);
# the implementations we use are compiled once in engine/services.
add_library(tavora_stb INTERFACE)
target_include_directories(tavora_stb SYSTEM INTERFACE /usr/include/stb)

if(TARGET glm::glm)
  set(TAVORA_GLM glm::glm)
else()
  add_library(tavora_glm INTERFACE)
  set(TAVORA_GLM tavora_glm)
endif()
