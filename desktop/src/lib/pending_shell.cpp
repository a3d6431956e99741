// Shell parts still waiting for their bodies. The zoom, placement and
// desktop calendar operations that stood here live in zoom.cpp,
// placement.cpp and desktop_widget.cpp.
