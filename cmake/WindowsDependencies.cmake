# GLFW for Windows, built from the source tree of Debian's own source package (scripts/build-windows.sh
# fetches it), so that it is the version the Linux build links; Dear ImGui comes from
# cmake/DearImGui.cmake, as on Linux. Third-party code: built without our warnings.
set(SERIAL_MONITOR_GLFW_SOURCE "" CACHE PATH "GLFW source tree (Debian source package glfw3)")
if(NOT IS_DIRECTORY "${SERIAL_MONITOR_GLFW_SOURCE}")
  message(FATAL_ERROR "SERIAL_MONITOR_GLFW_SOURCE is not a source tree; scripts/build-windows.sh fetches it")
endif()

set(GLFW_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(GLFW_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(GLFW_BUILD_DOCS OFF CACHE BOOL "" FORCE)
set(GLFW_INSTALL OFF CACHE BOOL "" FORCE)
add_subdirectory(${SERIAL_MONITOR_GLFW_SOURCE} ${CMAKE_BINARY_DIR}/glfw EXCLUDE_FROM_ALL)
target_compile_options(glfw PRIVATE -w)

# CLI11 is header-only: Debian's headers serve here too, through a folder that holds
# nothing but them, so that no other header of the build machine is seen.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/cli11)
file(CREATE_LINK /usr/include/CLI ${CMAKE_BINARY_DIR}/cli11/CLI SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/cli11)
