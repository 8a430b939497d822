# find_package(Tessel COMPONENTS Qt): the Qt 6 widget as the imported target
# Tessel::Qt (libtessel-qt6, <tessel/qt/TesselWidget.h>), which brings
# Tessel::tessel and Qt6::Widgets along.
include(CMakeFindDependencyMacro)
find_dependency(Qt6 COMPONENTS Widgets)
include("${CMAKE_CURRENT_LIST_DIR}/TesselQtTargets.cmake")
set(Tessel_Qt_FOUND TRUE)
