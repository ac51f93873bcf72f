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
