# What `cmake --install` puts on a desktop system, and the Debian package that CPack builds from it.
# Build the package from a Release build without sanitizers: shlibdeps takes Depends from the binary.
include(GNUInstallDirs)

install(TARGETS serial-monitor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/serial-monitor.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/serial-monitor.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Debian looks for a package's licence in /usr/share/doc/<package>/copyright.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/serial-monitor RENAME copyright)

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
