# The Qt 6 widget, built when Qt 6 Widgets is found, and how it ships:
#   lib/libtessel-qt6.so.1...           the widget library, with its soname links
#   include/tessel/qt/TesselWidget.h    its header
#   lib/pkgconfig/tessel-qt6.pc         for pkg-config
#   lib/cmake/Tessel/TesselQt*.cmake    find_package(Tessel COMPONENTS Qt): the target Tessel::Qt
#   share/tessel/examples/qt/           the text editor example and its CMakeLists.txt
# tessel_qt_parts builds what of it ships (make install and make deb build it).
add_custom_target(tessel_qt_parts)
find_package(Qt6 QUIET COMPONENTS Widgets Test)
if(NOT Qt6Widgets_FOUND)
  message(STATUS "Qt 6 Widgets not found: the Qt widget is not built (make test installs it)")
  return()
endif()

add_subdirectory(${CMAKE_SOURCE_DIR}/widgets/qt ${CMAKE_BINARY_DIR}/widgets/qt)
add_subdirectory(${CMAKE_SOURCE_DIR}/examples/qt ${CMAKE_BINARY_DIR}/examples/qt)
add_dependencies(tessel_qt_parts tessel_qt6)

# The tests and benchmarks drive the widget with QTest.
if(TARGET Qt6::Test)
  add_library(tessel_qt_testing INTERFACE)
  target_link_libraries(tessel_qt_testing INTERFACE tessel_qt6 Qt6::Test)
endif()

install(TARGETS tessel_qt6 EXPORT TesselQtTargets
        LIBRARY DESTINATION ${TESSEL_LIBDIR} NAMELINK_COMPONENT Unspecified
        INCLUDES DESTINATION include)
install(FILES ${CMAKE_SOURCE_DIR}/widgets/qt/include/tessel/qt/TesselWidget.h DESTINATION include/tessel/qt)
install(EXPORT TesselQtTargets NAMESPACE Tessel:: DESTINATION ${TESSEL_LIBDIR}/cmake/Tessel)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/TesselQtComponent.cmake DESTINATION ${TESSEL_LIBDIR}/cmake/Tessel)
configure_file(${CMAKE_SOURCE_DIR}/cmake/tessel-qt6.pc.in ${CMAKE_BINARY_DIR}/tessel-qt6.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/tessel-qt6.pc DESTINATION ${TESSEL_LIBDIR}/pkgconfig)
install(FILES ${CMAKE_SOURCE_DIR}/examples/qt/CMakeLists.txt DESTINATION share/tessel/examples/qt)
