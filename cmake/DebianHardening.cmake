# Debian's hardening flags, as dpkg-buildflags gives them with every feature on: fortified
# functions, the stack protector, full RELRO with -z now, and PIE (the compiler's default).
# On by default for a native Release build where dpkg-buildflags exists, so that the package
# is built as Debian builds its own.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND DPKG_BUILDFLAGS AND NOT CMAKE_CROSSCOMPILING
   AND NOT SERIAL_MONITOR_SANITIZE)
  set(hardening_default ON)
else()
  set(hardening_default OFF)
endif()
option(SERIAL_MONITOR_DEB_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)"
  ${hardening_default})

if(SERIAL_MONITOR_DEB_HARDENING)
  if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "SERIAL_MONITOR_DEB_HARDENING needs dpkg-buildflags (Debian's dpkg-dev)")
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(deb_${kind} UNIX_COMMAND "${flags}")
  endforeach()
  add_compile_options(${deb_CPPFLAGS} ${deb_CXXFLAGS})
  add_link_options(${deb_LDFLAGS})
  message(STATUS "Debian hardening: ${deb_CPPFLAGS} ${deb_CXXFLAGS} / ${deb_LDFLAGS}")
endif()
