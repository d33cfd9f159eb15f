# fixrec_add_c_library(<name> SOURCES <source>...)
#
# Defines one of the project's C-callable libraries, the same way for each. Called from the
# library's folder, which holds its sources and private headers; its one public header
# lies in <folder>/include/<name>/<name>.h.
#
#   <name>            static library, alias fixrec::<name>. Its public include root,
#                     <folder>/include, holds the public header and nothing else.
#   <name>_shared     the shared twin (alias fixrec::<name>_shared, file lib<name>.so),
#                     built from the same objects.
#   <name>_internal   the library plus its private headers ("<name>/<header>.h" from the
#                     source root), for the project's tests, benchmarks and fuzzers only;
#                     never installed.
#
# Both libraries are C++20 inside and C11 at their surface, build without exceptions
# (nothing in them throws, so a C program links the static library with the C compiler
# alone) and with hidden symbols: only what the public header marks with its export macro
# is exported from the shared twin.
include(GNUInstallDirs)
# The source root, from this file's place: also right when another project (the
# ThreadSanitizer build of the thread test) adds the library folders.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH FIXREC_SOURCE_ROOT)

function(fixrec_add_c_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES")
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "fixrec_add_c_library(${name}): no SOURCES")
  endif()
  set(public_root "${CMAKE_CURRENT_SOURCE_DIR}/include")
  if(NOT EXISTS "${public_root}/${name}/${name}.h")
    message(FATAL_ERROR "fixrec_add_c_library(${name}): no public header ${public_root}/${name}/${name}.h")
  endif()

  # Compiled once for both the static library and its shared twin.
  add_library(${name}_objects OBJECT ${arg_SOURCES})
  set_target_properties(${name}_objects PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name}_objects
    PUBLIC $<BUILD_INTERFACE:${public_root}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
    PRIVATE ${FIXREC_SOURCE_ROOT})
  target_compile_features(${name}_objects PUBLIC c_std_11 PRIVATE cxx_std_20)
  target_compile_options(${name}_objects PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>)

  add_library(${name} STATIC $<TARGET_OBJECTS:${name}_objects>)
  add_library(${name}_shared SHARED $<TARGET_OBJECTS:${name}_objects>)
  foreach(target ${name} ${name}_shared)
    target_include_directories(${target} PUBLIC
      $<BUILD_INTERFACE:${public_root}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_compile_features(${target} PUBLIC c_std_11)
    add_library(fixrec::${target} ALIAS ${target})
  endforeach()
  # C++ objects: CMake adds the C++ runtime to whatever links these targets, although
  # the static library needs none (see fixrec_add_c_test).
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX EXPORT_NAME ${name})
  set_target_properties(${name}_shared PROPERTIES
    LINKER_LANGUAGE CXX
    OUTPUT_NAME ${name}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    EXPORT_NAME ${name}_shared)

  add_library(${name}_internal INTERFACE)
  add_library(fixrec::${name}_internal ALIAS ${name}_internal)
  target_include_directories(${name}_internal INTERFACE ${FIXREC_SOURCE_ROOT})
  target_link_libraries(${name}_internal INTERFACE ${name})

  set_property(GLOBAL APPEND PROPERTY FIXREC_C_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY FIXREC_${name}_PUBLIC_HEADER "${public_root}/${name}/${name}.h")
endfunction()

# fixrec_add_c_test(<library> <source>)
#
# Test <library>_c_test: the library's public header compiled as C11 with -pedantic-errors
# and the library called from C, with the checks of tests/c_check.h. It links the static archive itself with the C compiler,
# so that CMake adds no C++ runtime: the link proves that a C program needs nothing else.
function(fixrec_add_c_test library source)
  set(test ${library}_c_test)
  add_executable(${test} ${source})
  set_target_properties(${test} PROPERTIES C_STANDARD 11 C_EXTENSIONS OFF LINKER_LANGUAGE C)
  target_compile_options(${test} PRIVATE -pedantic-errors)
  target_include_directories(${test} PRIVATE
    $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES> ${FIXREC_SOURCE_ROOT}/tests)
  target_link_libraries(${test} PRIVATE $<TARGET_FILE:${library}>)
  add_dependencies(${test} ${library})
  add_test(NAME ${test} COMMAND ${test})
endfunction()
