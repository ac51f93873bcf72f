# RE2 for Windows, built from the source tree of Debian's own source package re2 (scripts/
# build-windows.sh fetches Debian 12's, 2022-06-01, which needs no Abseil), so that find and
# filter match as they do with the libre2-dev the Linux build links. Only the library, as its
# own CMakeLists.txt lists it: its tests, benchmarks and install rules stay out. Its Unicode
# and Perl tables are made as Debian's package makes them, from Debian's unicode-data.
# Third-party code: built without our warnings.
set(SERIAL_MONITOR_RE2_SOURCE "" CACHE PATH "RE2 source tree (Debian source package re2)")
if(NOT EXISTS "${SERIAL_MONITOR_RE2_SOURCE}/re2/re2.h")
  message(FATAL_ERROR "SERIAL_MONITOR_RE2_SOURCE is not RE2's source tree; scripts/build-windows.sh fetches it")
endif()

set(re2_tree ${SERIAL_MONITOR_RE2_SOURCE})
set(re2_tables ${CMAKE_BINARY_DIR}/re2-tables)
file(MAKE_DIRECTORY ${re2_tables})
add_custom_command(OUTPUT ${re2_tables}/perl_groups.cc
  COMMAND perl ${re2_tree}/re2/make_perl_groups.pl > ${re2_tables}/perl_groups.cc
  DEPENDS ${re2_tree}/re2/make_perl_groups.pl VERBATIM)
foreach(table casefold groups)
  add_custom_command(OUTPUT ${re2_tables}/unicode_${table}.cc
    COMMAND /usr/bin/python3 ${re2_tree}/re2/make_unicode_${table}.py > ${re2_tables}/unicode_${table}.cc
    DEPENDS ${re2_tree}/re2/make_unicode_${table}.py ${re2_tree}/re2/unicode.py VERBATIM)
endforeach()

add_library(re2 STATIC
  ${re2_tree}/re2/bitstate.cc
  ${re2_tree}/re2/compile.cc
  ${re2_tree}/re2/dfa.cc
  ${re2_tree}/re2/filtered_re2.cc
  ${re2_tree}/re2/mimics_pcre.cc
  ${re2_tree}/re2/nfa.cc
  ${re2_tree}/re2/onepass.cc
  ${re2_tree}/re2/parse.cc
  ${re2_tables}/perl_groups.cc
  ${re2_tree}/re2/prefilter.cc
  ${re2_tree}/re2/prefilter_tree.cc
  ${re2_tree}/re2/prog.cc
  ${re2_tree}/re2/re2.cc
  ${re2_tree}/re2/regexp.cc
  ${re2_tree}/re2/set.cc
  ${re2_tree}/re2/simplify.cc
  ${re2_tree}/re2/stringpiece.cc
  ${re2_tree}/re2/tostring.cc
  ${re2_tables}/unicode_casefold.cc
  ${re2_tables}/unicode_groups.cc
  ${re2_tree}/util/rune.cc
  ${re2_tree}/util/strutil.cc
)
target_include_directories(re2 SYSTEM PUBLIC ${re2_tree})
target_compile_definitions(re2 PRIVATE UNICODE _UNICODE STRICT NOMINMAX)
target_compile_options(re2 PRIVATE -w)
set(SERIAL_MONITOR_RE2_LIBRARIES re2)
