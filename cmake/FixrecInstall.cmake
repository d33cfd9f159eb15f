# Installs the two libraries (static, and shared with a version), their public headers,
# a CMake package (find_package(fixrec) -> fixrec::sortlib, fixrec::searchlib and the
# *_shared variants), pkg-config files, the program and its explanation files.
include(CMakePackageConfigHelpers)

# Every library defined with fixrec_add_c_library, with its shared twin.
get_property(fixrec_c_libraries GLOBAL PROPERTY FIXREC_C_LIBRARIES)
foreach(library IN LISTS fixrec_c_libraries)
  install(TARGETS ${library} ${library}_shared EXPORT fixrecTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  get_property(public_header GLOBAL PROPERTY FIXREC_${library}_PUBLIC_HEADER)
  install(FILES ${public_header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${library})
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

install(TARGETS fixrec-demo fixrec RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
file(GLOB FIXREC_EXPLANATION_FILES ${PROJECT_SOURCE_DIR}/docs/*.txt)
if(FIXREC_EXPLANATION_FILES)
  install(FILES ${FIXREC_EXPLANATION_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/fixrec)
endif()
