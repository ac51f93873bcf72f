# Dear ImGui and GLFW for Windows, built from the source trees of Debian's own source
# packages (scripts/build-windows.sh fetches them), so that they are the versions the
# Linux build links. Third-party code: built without our warnings.
set(SERIAL_MONITOR_IMGUI_SOURCE "" CACHE PATH "Dear ImGui source tree (Debian source package imgui)")
set(SERIAL_MONITOR_GLFW_SOURCE "" CACHE PATH "GLFW source tree (Debian source package glfw3)")
foreach(tree IMGUI GLFW)
  if(NOT IS_DIRECTORY "${SERIAL_MONITOR_${tree}_SOURCE}")
    message(FATAL_ERROR "SERIAL_MONITOR_${tree}_SOURCE is not a source tree; scripts/build-windows.sh fetches it")
  endif()
endforeach()

set(GLFW_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(GLFW_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(GLFW_BUILD_DOCS OFF CACHE BOOL "" FORCE)
set(GLFW_INSTALL OFF CACHE BOOL "" FORCE)
add_subdirectory(${SERIAL_MONITOR_GLFW_SOURCE} ${CMAKE_BINARY_DIR}/glfw EXCLUDE_FROM_ALL)
target_compile_options(glfw PRIVATE -w)

# What Debian's libimgui.a holds for us: the core and the GLFW and OpenGL 3 backends,
# with the stb parts that ship in the tree.
set(imgui ${SERIAL_MONITOR_IMGUI_SOURCE})
add_library(imgui STATIC
  ${imgui}/imgui.cpp
  ${imgui}/imgui_draw.cpp
  ${imgui}/imgui_tables.cpp
  ${imgui}/imgui_widgets.cpp
  ${imgui}/imgui_demo.cpp
  ${imgui}/backends/imgui_impl_glfw.cpp
  ${imgui}/backends/imgui_impl_opengl3.cpp
)
target_include_directories(imgui SYSTEM PUBLIC ${imgui})
target_link_libraries(imgui PUBLIC glfw)
target_compile_options(imgui PRIVATE -w)

# CLI11 is header-only: Debian's headers serve here too, through a folder that holds
# nothing but them, so that no other header of the build machine is seen.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/cli11)
file(CREATE_LINK /usr/include/CLI ${CMAKE_BINARY_DIR}/cli11/CLI SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/cli11)
