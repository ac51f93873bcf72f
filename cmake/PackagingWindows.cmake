# The program as Windows shows it, and what CPack makes of it: a portable zip and an NSIS
# installer (Debian's nsis provides makensis), for all users or only for the one who installs,
# with a Start-menu entry and an uninstaller. Both carry the program, its licence, a README.txt
# and the notices of what the program links statically.

set(SERIAL_MONITOR_DISPLAY_NAME "Serial Monitor")
set(SERIAL_MONITOR_COMPANY "Serial Monitor developers")
# The reverse-DNS name of the Linux desktop entry, here naming the program's manifest.
set(SERIAL_MONITOR_APP_ID org.example.SerialMonitor)
# Windows versions have four numbers.
set(SERIAL_MONITOR_FILE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
string(REPLACE . , SERIAL_MONITOR_FILE_VERSION_COMMAS ${SERIAL_MONITOR_FILE_VERSION})
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE SERIAL_MONITOR_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)

# A Windows program of the GUI subsystem opens no console window of its own; standard
# output and standard error still reach whoever started it with them. Stripped: nobody
# debugs the release build on a user's machine.
set_target_properties(serial-monitor PROPERTIES WIN32_EXECUTABLE ON)
target_link_options(serial-monitor PRIVATE -s)

# The program's icon, drawn from the same picture as the Linux desktop entry's when the
# build is configured.
enable_language(RC)
find_program(SERIAL_MONITOR_CONVERT convert REQUIRED)
set(picture ${PROJECT_SOURCE_DIR}/packaging/serial-monitor.svg)
set(SERIAL_MONITOR_ICON ${CMAKE_BINARY_DIR}/serial-monitor.ico)
execute_process(
  COMMAND ${SERIAL_MONITOR_CONVERT} -background none -density 300 ${picture}
          -define icon:auto-resize=256,64,48,32,16 ${SERIAL_MONITOR_ICON}
  RESULT_VARIABLE drawn)
if(NOT drawn EQUAL 0)
  message(FATAL_ERROR "ImageMagick could not draw ${SERIAL_MONITOR_ICON} from ${picture}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${picture})

# The icon, the manifest and the version information, as resources of the .exe.
set(windows_in ${PROJECT_SOURCE_DIR}/packaging/windows)
set(SERIAL_MONITOR_MANIFEST ${CMAKE_BINARY_DIR}/serial-monitor.exe.manifest)
configure_file(${windows_in}/serial-monitor.exe.manifest.in ${SERIAL_MONITOR_MANIFEST} @ONLY)
configure_file(${windows_in}/serial-monitor.rc.in ${CMAKE_BINARY_DIR}/serial-monitor.rc @ONLY)
target_sources(serial-monitor PRIVATE ${CMAKE_BINARY_DIR}/serial-monitor.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/serial-monitor.rc PROPERTIES
  OBJECT_DEPENDS "${SERIAL_MONITOR_MANIFEST};${SERIAL_MONITOR_ICON}")

# What a Windows user reads: CR LF line ends, which every Windows editor shows right.
set(readme ${CMAKE_BINARY_DIR}/README.txt)
configure_file(${windows_in}/README.txt.in ${readme} @ONLY NEWLINE_STYLE CRLF)
set(licence ${CMAKE_BINARY_DIR}/LICENSE.txt)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${licence} @ONLY NEWLINE_STYLE CRLF)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(notices ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
set(notice_sources
  ${SERIAL_MONITOR_IMGUI_TREE} ${SERIAL_MONITOR_GLFW_SOURCE} ${SERIAL_MONITOR_RE2_SOURCE} ${CMAKE_FIND_ROOT_PATH}/include
  /usr/share/doc/mingw-w64-x86-64-dev/copyright ${CMAKE_CXX_COMPILER_VERSION}
  /usr/share/doc/gcc-mingw-w64-base/copyright /usr/share/common-licenses/GPL-3)
add_custom_command(OUTPUT ${notices}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/third_party_notices.py ${notices} ${notice_sources}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/third_party_notices.py
  COMMENT "Gathering the third-party notices")
add_custom_target(third_party_notices ALL DEPENDS ${notices})

install(TARGETS serial-monitor RUNTIME DESTINATION .)
install(FILES ${licence} ${readme} ${notices} DESTINATION .)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME serial-monitor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Serial Monitor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop monitor for serial ports")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# serial-monitor-<version>-win64.zip and serial-monitor-<version>-win64.exe
set(CPACK_PACKAGE_FILE_NAME serial-monitor-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)

# The installer's script is packaging/windows/NSIS.template.in.
set(CPACK_MODULE_PATH ${windows_in})
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${SERIAL_MONITOR_DISPLAY_NAME})
# One uninstall entry whatever the version, so that a newer version replaces an older one.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ${SERIAL_MONITOR_DISPLAY_NAME})
set(CPACK_NSIS_DISPLAY_NAME ${SERIAL_MONITOR_DISPLAY_NAME})
set(CPACK_NSIS_PACKAGE_NAME ${SERIAL_MONITOR_DISPLAY_NAME})
set(CPACK_NSIS_MUI_ICON ${SERIAL_MONITOR_ICON})
set(CPACK_NSIS_MUI_UNIICON ${SERIAL_MONITOR_ICON})
set(CPACK_NSIS_INSTALLED_ICON_NAME serial-monitor.exe)
# A 64-bit installer for a 64-bit program: it also runs where no 32-bit layer is (wine64).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_SERIAL_MONITOR_FILE_VERSION ${SERIAL_MONITOR_FILE_VERSION})
set(CPACK_SERIAL_MONITOR_COMPANY ${SERIAL_MONITOR_COMPANY})
set(CPACK_SERIAL_MONITOR_COPYRIGHT ${SERIAL_MONITOR_COPYRIGHT})

include(CPack)
