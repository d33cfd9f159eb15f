# Installs the two libraries (static, and shared with a version), their public headers,
# a CMake package (find_package(fixrec) -> fixrec::sortlib, fixrec::searchlib and the
# *_shared variants), pkg-config files, the program and its explanation files.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(FIXREC_EXPORTED_TARGETS)

# A shared twin of a static library, built from the same sources with hidden symbols,
# exporting only what the public header marks.
function(fixrec_add_shared_twin name)
  get_target_property(sources ${name} SOURCES)
  get_target_property(source_dir ${name} SOURCE_DIR)
  list(TRANSFORM sources PREPEND "${source_dir}/")
  add_library(${name}_shared SHARED ${sources})
  add_library(fixrec::${name}_shared ALIAS ${name}_shared)
  set_target_properties(${name}_shared PROPERTIES
    OUTPUT_NAME ${name}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    EXPORT_NAME ${name}_shared)
  target_include_directories(${name}_shared PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${name}_shared PUBLIC c_std_11 cxx_std_20)
endfunction()

foreach(library sortlib searchlib)
  if(NOT TARGET ${library})
    continue()
  endif()
  fixrec_add_shared_twin(${library})
  set_target_properties(${library} PROPERTIES EXPORT_NAME ${library})
  install(TARGETS ${library} ${library}_shared EXPORT fixrecTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/${library}/${library}.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${library})
  set(FIXREC_PC_NAME ${library})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/library.pc.in
    ${PROJECT_BINARY_DIR}/pkgconfig/${library}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${library}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

install(EXPORT fixrecTargets NAMESPACE fixrec::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/fixrec)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/fixrecConfig.cmake.in
  ${PROJECT_BINARY_DIR}/fixrecConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/fixrec)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/fixrecConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/fixrecConfig.cmake
  ${PROJECT_BINARY_DIR}/fixrecConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/fixrec)

if(TARGET fixrec-demo)
  install(TARGETS fixrec-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
file(GLOB FIXREC_EXPLANATION_FILES ${PROJECT_SOURCE_DIR}/docs/*.txt)
if(FIXREC_EXPLANATION_FILES)
  install(FILES ${FIXREC_EXPLANATION_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/fixrec)
endif()
