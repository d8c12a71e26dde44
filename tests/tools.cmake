# The quarnel-render converter: its output files, the scaling, the command
# in-process, and the real program (exit statuses, signals, the thumbnailer
# entry). Its files read back through libpng.
find_package(PNG REQUIRED)
quarnel_test(tools_tests
  tools/OutputFileTest.cpp
  tools/SharedFolderOutputTest.cpp
  tools/ThumbnailRowsTest.cpp
  tools/BmpWhileLoadingTest.cpp
  tools/ThumbnailLoadTest.cpp
  tools/RenderCommandTest.cpp
  tools/BatchRenderTest.cpp
  tools/RenderBinaryTest.cpp
  tools/RunBudgetTest.cpp
  tools/StandardStreamsTest.cpp
  conformance/PngFile.cpp
  LIBS quarnel_render_output PNG::PNG)
target_compile_definitions(tools_tests PRIVATE
  QUARNEL_RENDER_BINARY="$<TARGET_FILE:quarnel-render>"
  QUARNEL_THUMBNAILER_ENTRY="${PROJECT_SOURCE_DIR}/tools/quarnel.thumbnailer")
add_dependencies(tools_tests quarnel-render)
