# The program as Windows shows it, and what CPack makes of it: a portable zip and an NSIS
# installer (Debian's nsis provides makensis) with a Start-menu entry and an uninstaller.

# A Windows program of the GUI subsystem opens no console window of its own; standard
# output and standard error still reach whoever started it with them.
set_target_properties(serial-monitor PROPERTIES WIN32_EXECUTABLE ON)

# The program's icon, drawn from the same picture as the Linux desktop entry's when the
# build is configured.
enable_language(RC)
find_program(SERIAL_MONITOR_CONVERT convert REQUIRED)
set(picture ${PROJECT_SOURCE_DIR}/packaging/serial-monitor.svg)
set(icon ${CMAKE_BINARY_DIR}/serial-monitor.ico)
execute_process(
  COMMAND ${SERIAL_MONITOR_CONVERT} -background none -density 300 ${picture}
          -define icon:auto-resize=256,64,48,32,16 ${icon}
  RESULT_VARIABLE drawn)
if(NOT drawn EQUAL 0)
  message(FATAL_ERROR "ImageMagick could not draw ${icon} from ${picture}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${picture})
file(WRITE ${CMAKE_BINARY_DIR}/serial-monitor.rc "1 ICON \"${icon}\"\n")
target_sources(serial-monitor PRIVATE ${CMAKE_BINARY_DIR}/serial-monitor.rc)

install(TARGETS serial-monitor RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME serial-monitor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Serial Monitor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop monitor for serial ports")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# serial-monitor-<version>-win64.zip and serial-monitor-<version>-win64.exe
set(CPACK_PACKAGE_FILE_NAME serial-monitor-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)

set(CPACK_PACKAGE_INSTALL_DIRECTORY "Serial Monitor")
set(CPACK_PACKAGE_EXECUTABLES serial-monitor "Serial Monitor")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_DISPLAY_NAME "Serial Monitor")
set(CPACK_NSIS_PACKAGE_NAME "Serial Monitor")
set(CPACK_NSIS_MUI_ICON ${icon})
set(CPACK_NSIS_MUI_UNIICON ${icon})
set(CPACK_NSIS_INSTALLED_ICON_NAME serial-monitor.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer for a 64-bit program: it also runs where no 32-bit layer is (wine64).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")

include(CPack)
