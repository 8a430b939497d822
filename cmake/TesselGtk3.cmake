# The component Gtk3 of find_package(Tessel): the GTK 3 widget as the imported
# target Tessel::Gtk3, which brings GTK 3 (found through pkg-config) and
# Tessel::tessel with it. Its header is the GTK 4 widget's,
# <tessel/gtk/tessel-gtk.h>, with the same functions.
include(CMakeFindDependencyMacro)
find_dependency(PkgConfig)
pkg_check_modules(GTK3 QUIET IMPORTED_TARGET gtk+-3.0>=3.24)
if(GTK3_FOUND)
  include("${CMAKE_CURRENT_LIST_DIR}/TesselGtk3Targets.cmake")
  set(Tessel_Gtk3_FOUND TRUE)
else()
  set(Tessel_Gtk3_FOUND FALSE)
  set(Tessel_NOT_FOUND_MESSAGE "Tessel's Gtk3 component needs GTK 3.24 (gtk+-3.0 through pkg-config)")
endif()
