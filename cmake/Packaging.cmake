# What `cmake --install` puts on a desktop system, and the Debian package that CPack builds from it.
# Build the package from a Release build without sanitizers: shlibdeps takes Depends from the binary.
include(GNUInstallDirs)

# The reverse-DNS name of the desktop entry and of the AppStream component; it must never change
# once released.
set(SERIAL_MONITOR_APP_ID org.example.SerialMonitor)

# The changelog tells the version and the date of the release: its newest entry must be this
# version.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^serial-monitor \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with '${changelog_head}', not version ${PROJECT_VERSION}")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT changelog_trailer MATCHES ", ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "no date in the newest changelog entry: '${changelog_trailer}'")
endif()
set(month_numbers Jan 01 Feb 02 Mar 03 Apr 04 May 05 Jun 06 Jul 07 Aug 08 Sep 09 Oct 10 Nov 11 Dec 12)
list(FIND month_numbers ${CMAKE_MATCH_2} month_at)
math(EXPR month_at "${month_at} + 1")
list(GET month_numbers ${month_at} month)
set(SERIAL_MONITOR_RELEASE_DATE "${CMAKE_MATCH_3}-${month}-${CMAKE_MATCH_1}")

# The man page and the AppStream metadata carry the version and the release date.
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/serial-monitor.1.in ${packaging_out}/serial-monitor.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/serial-monitor.metainfo.xml.in
  ${packaging_out}/${SERIAL_MONITOR_APP_ID}.metainfo.xml @ONLY)

# Compressed as Debian wants them: at the highest level, without a name or a time stamp.
find_program(GZIP gzip REQUIRED)
set(compressed_docs)
foreach(document ${packaging_out}/serial-monitor.1 ${PROJECT_SOURCE_DIR}/packaging/changelog)
  get_filename_component(name ${document} NAME)
  add_custom_command(OUTPUT ${packaging_out}/${name}.gz
    COMMAND ${GZIP} -9 --no-name --stdout ${document} > ${packaging_out}/${name}.gz
    DEPENDS ${document}
    COMMENT "Compressing ${name}")
  list(APPEND compressed_docs ${packaging_out}/${name}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed_docs})

install(TARGETS serial-monitor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Stripped as Debian strips: the .comment and .note sections go too.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/serial-monitor\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/serial-monitor.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications RENAME ${SERIAL_MONITOR_APP_ID}.desktop)
install(FILES ${packaging_out}/${SERIAL_MONITOR_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/serial-monitor.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${packaging_out}/serial-monitor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Debian looks for a package's licence in /usr/share/doc/<package>/copyright, and for the
# changelog of a native package beside it. The binary holds Dear ImGui, compiled in from
# Debian's source package imgui, so its copyright and licences follow the program's own, as
# that source package states them.
set(SERIAL_MONITOR_IMGUI_COPYRIGHT ${SERIAL_MONITOR_IMGUI_TREE}/debian/copyright)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE own_licence)
file(READ ${SERIAL_MONITOR_IMGUI_COPYRIGHT} imgui_copyright)
file(WRITE ${packaging_out}/copyright "${own_licence}
------------------------------------------------------------------------------

serial-monitor links Dear ImGui statically, with the parts of stb that Dear ImGui includes.
Their copyright and licences, as Debian's source package imgui states them:

${imgui_copyright}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE ${SERIAL_MONITOR_IMGUI_COPYRIGHT})
install(FILES ${packaging_out}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/serial-monitor)
install(FILES ${packaging_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/serial-monitor)

set(SERIAL_MONITOR_PACKAGE_MAINTAINER "Serial Monitor developers <serial-monitor@example.org>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME serial-monitor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Serial Monitor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop monitor for serial ports")
set(CPACK_PACKAGE_DESCRIPTION "\
A window for working with a device on a serial line: pick a port and a baud
rate, connect, watch what the device sends in a scrolling history, and send
it lines of text with the end-of-line sequence of your choice.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SERIAL_MONITOR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
