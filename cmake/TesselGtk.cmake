# The component Gtk of find_package(Tessel): the GTK 4 widget as the imported
# target Tessel::Gtk, which brings GTK 4 (found through pkg-config) and
# Tessel::tessel with it.
include(CMakeFindDependencyMacro)
find_dependency(PkgConfig)
pkg_check_modules(GTK4 QUIET IMPORTED_TARGET gtk4)
if(GTK4_FOUND)
  include("${CMAKE_CURRENT_LIST_DIR}/TesselGtkTargets.cmake")
  set(Tessel_Gtk_FOUND TRUE)
else()
  set(Tessel_Gtk_FOUND FALSE)
  set(Tessel_NOT_FOUND_MESSAGE "Tessel's Gtk component needs GTK 4 (gtk4 through pkg-config)")
endif()
