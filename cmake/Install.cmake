# The installed tree (cmake --install, make install PREFIX=DIR, make deb):
#   bin/tessel                          the host program
#   lib/libtessel-platform.so.1...      the platform library, with its soname links
#   lib/libtessel.so.1...               the embedding API
#   lib/tessel/TESSEL.OCX               the module
#   lib/tessel/libtessel-desktop.so     the desktop backend, loaded for desktop hosts only
#   include/tessel/                     the public headers
#   lib/pkgconfig/tessel.pc             for pkg-config
#   lib/cmake/Tessel/                   for find_package(Tessel): the target Tessel::tessel
#   share/tessel/examples/              the example scripts and the embedding example
#   share/doc/tessel/                   the README, the licence and the guides
# Run paths make every piece find the others without environment variables.
include(CMakePackageConfigHelpers)
set(TESSEL_LIBDIR lib)

install(TARGETS tessel RUNTIME DESTINATION bin)
install(TARGETS tessel_platform tessel_embed EXPORT TesselTargets
        LIBRARY DESTINATION ${TESSEL_LIBDIR} NAMELINK_COMPONENT Unspecified
        INCLUDES DESTINATION include)
install(TARGETS tessel_ocx LIBRARY DESTINATION ${TESSEL_LIBDIR}/tessel NAMELINK_SKIP)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/tessel DESTINATION include FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")

install(EXPORT TesselTargets NAMESPACE Tessel:: DESTINATION ${TESSEL_LIBDIR}/cmake/Tessel)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/TesselConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/TesselConfig.cmake
                              INSTALL_DESTINATION ${TESSEL_LIBDIR}/cmake/Tessel)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/TesselConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/TesselConfig.cmake ${CMAKE_BINARY_DIR}/TesselConfigVersion.cmake
        DESTINATION ${TESSEL_LIBDIR}/cmake/Tessel)

configure_file(${CMAKE_SOURCE_DIR}/cmake/tessel.pc.in ${CMAKE_BINARY_DIR}/tessel.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/tessel.pc DESTINATION ${TESSEL_LIBDIR}/pkgconfig)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION share/tessel/examples
        PATTERN "CMakeLists.txt" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/examples/embed/CMakeLists.txt DESTINATION share/tessel/examples/embed OPTIONAL)
install(FILES ${CMAKE_SOURCE_DIR}/examples/sdl/CMakeLists.txt DESTINATION share/tessel/examples/sdl OPTIONAL)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/tessel)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION share/doc/tessel OPTIONAL)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION share/doc/tessel OPTIONAL)

# make deb: a Debian package of the same tree, made by CMake's own packager.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGE_CONTACT "The Tessel developers <tessel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Scriptable bitmap toolbar control, its host program and embedding API")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Python package (in /usr/lib/python3/dist-packages) needs python3 alone;
# its frames' Pillow images and its toolkits' widgets want their toolkits.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3, python3-pil, python3-pyqt6, python3-gi, gir1.2-gtk-4.0, python3-tk")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
