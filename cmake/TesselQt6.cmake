# The component Qt6 of find_package(Tessel): the component Qt (the Qt 6
# widget, Tessel::Qt) under the name Tessel::Qt6 as well.
include("${CMAKE_CURRENT_LIST_DIR}/TesselQt.cmake")
set(Tessel_Qt6_FOUND ${Tessel_Qt_FOUND})
if(Tessel_Qt_FOUND AND NOT TARGET Tessel::Qt6)
  add_library(Tessel::Qt6 INTERFACE IMPORTED)
  set_target_properties(Tessel::Qt6 PROPERTIES INTERFACE_LINK_LIBRARIES Tessel::Qt)
endif()
