# Dear ImGui with its GLFW and OpenGL 3 backends, compiled into the program on Linux and Windows
# alike from Debian 13's source package imgui (Debian 12's 1.86 samples the keys once a frame
# and misses a key pressed and released between two frames). The source tree is fetched once
# into this build tree, by apt-get source through a private list (scripts/fetch-debian-source.sh).
# Needs SERIAL_MONITOR_IMGUI_GLFW, the GLFW target the backend links.
set(SERIAL_MONITOR_IMGUI_VERSION 1.90.1)
set(SERIAL_MONITOR_IMGUI_SUITE trixie)
set(imgui_sources ${CMAKE_BINARY_DIR}/sources)

# The unpacked tree of the wanted version, or nothing.
function(find_imgui_tree out)
  file(GLOB trees LIST_DIRECTORIES true ${imgui_sources}/imgui-${SERIAL_MONITOR_IMGUI_VERSION}*)
  set(${out} "" PARENT_SCOPE)
  foreach(tree ${trees})
    if(EXISTS ${tree}/imgui.h)
      file(STRINGS ${tree}/imgui.h version REGEX "^#define IMGUI_VERSION ")
      if(version MATCHES "\"${SERIAL_MONITOR_IMGUI_VERSION}\"")
        set(${out} ${tree} PARENT_SCOPE)
      endif()
    endif()
  endforeach()
endfunction()

find_imgui_tree(imgui)
if(NOT imgui)
  message(STATUS "Fetching Dear ImGui ${SERIAL_MONITOR_IMGUI_VERSION}: apt-get source imgui/${SERIAL_MONITOR_IMGUI_SUITE}")
  execute_process(
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source.sh ${imgui_sources} imgui ${SERIAL_MONITOR_IMGUI_SUITE}
    RESULT_VARIABLE status ERROR_VARIABLE reason ERROR_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Dear ImGui ${SERIAL_MONITOR_IMGUI_VERSION} is built from Debian's source package imgui "
                        "of ${SERIAL_MONITOR_IMGUI_SUITE}, which could not be fetched. ${reason}")
  endif()
  find_imgui_tree(imgui)
  if(NOT imgui)
    message(FATAL_ERROR "The source package imgui of ${SERIAL_MONITOR_IMGUI_SUITE} is not Dear ImGui "
                        "${SERIAL_MONITOR_IMGUI_VERSION}: ${imgui_sources} holds no such tree")
  endif()
endif()

# The tree, for what ships its licence (the Debian package's copyright, the Windows notices).
set(SERIAL_MONITOR_IMGUI_TREE ${imgui})

# The core with the stb parts that ship in the tree, and the two backends. Third-party code:
# built without our warnings. No obsolete API, so that a call that changed meaning cannot build.
add_library(imgui STATIC
  ${imgui}/imgui.cpp
  ${imgui}/imgui_draw.cpp
  ${imgui}/imgui_tables.cpp
  ${imgui}/imgui_widgets.cpp
  ${imgui}/backends/imgui_impl_glfw.cpp
  ${imgui}/backends/imgui_impl_opengl3.cpp
  ${PROJECT_SOURCE_DIR}/cmake/imgui/thread_context.cpp
)
target_include_directories(imgui SYSTEM PUBLIC ${imgui})
# The current context a thread's own (cmake/imgui/thread_context.h).
target_compile_definitions(imgui PUBLIC IMGUI_DISABLE_OBSOLETE_FUNCTIONS
  IMGUI_USER_CONFIG="${PROJECT_SOURCE_DIR}/cmake/imgui/thread_context.h")
target_link_libraries(imgui PUBLIC ${SERIAL_MONITOR_IMGUI_GLFW})
target_compile_options(imgui PRIVATE -w)
