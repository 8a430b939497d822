# The component Qt5 of find_package(Tessel): the Qt 5.15 widget as the
# imported target Tessel::Qt5 (libtessel-qt5, <tessel/qt/TesselWidget.h>),
# which brings Qt5::Widgets and Tessel::tessel with it.
find_package(Qt5 5.15 QUIET COMPONENTS Widgets)
if(Qt5Widgets_FOUND)
  include("${CMAKE_CURRENT_LIST_DIR}/TesselQt5Targets.cmake")
  set(Tessel_Qt5_FOUND TRUE)
else()
  set(Tessel_Qt5_FOUND FALSE)
  set(Tessel_NOT_FOUND_MESSAGE "Tessel's Qt5 component needs Qt 5.15 Widgets (find_package(Qt5 COMPONENTS Widgets))")
endif()
