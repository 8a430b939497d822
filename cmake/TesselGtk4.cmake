# The component Gtk4 of find_package(Tessel): the GTK 4 widget, the component
# Gtk by its toolkit's version, as Tessel::Gtk4 (the same target as
# Tessel::Gtk), beside Gtk3's Tessel::Gtk3.
include("${CMAKE_CURRENT_LIST_DIR}/TesselGtk.cmake")
set(Tessel_Gtk4_FOUND ${Tessel_Gtk_FOUND})
if(Tessel_Gtk_FOUND AND NOT TARGET Tessel::Gtk4)
  add_library(Tessel::Gtk4 INTERFACE IMPORTED)
  set_target_properties(Tessel::Gtk4 PROPERTIES INTERFACE_LINK_LIBRARIES Tessel::Gtk)
endif()
