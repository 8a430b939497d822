# The component Qt of find_package(Tessel): the Qt 6 widget as the imported
# target Tessel::Qt (libtessel-qt6, <tessel/qt/TesselWidget.h>), which brings
# Qt6::Widgets and Tessel::tessel with it.
find_package(Qt6 QUIET COMPONENTS Widgets)
if(Qt6Widgets_FOUND)
  include("${CMAKE_CURRENT_LIST_DIR}/TesselQtTargets.cmake")
  set(Tessel_Qt_FOUND TRUE)
else()
  set(Tessel_Qt_FOUND FALSE)
  set(Tessel_NOT_FOUND_MESSAGE "Tessel's Qt component needs Qt 6 Widgets (find_package(Qt6 COMPONENTS Widgets))")
endif()
