# The quarnel-render converter: its writers, the command in-process, and the
# real program's exit statuses.
find_package(PNG REQUIRED)
quarnel_test(tools_tests
  tools/ImageWritersTest.cpp
  tools/RenderCommandTest.cpp
  tools/RenderBinaryTest.cpp
  conformance/PngFile.cpp
  LIBS quarnel_render_output PNG::PNG)
target_compile_definitions(tools_tests PRIVATE QUARNEL_RENDER_BINARY="$<TARGET_FILE:quarnel-render>")
add_dependencies(tools_tests quarnel-render)
