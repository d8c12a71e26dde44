# The quarnel-render converter: its writers, its output files, the scaling,
# the command in-process, and the real program (exit statuses, signals, the
# thumbnailer entry).
find_package(PNG REQUIRED)
# A second inflater, apart from the writer's zlib, reads the writer's streams.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
quarnel_test(tools_tests
  tools/ImageWritersTest.cpp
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
  LIBS quarnel_render_output PNG::PNG PkgConfig::LIBDEFLATE)
target_compile_definitions(tools_tests PRIVATE
  QUARNEL_RENDER_BINARY="$<TARGET_FILE:quarnel-render>"
  QUARNEL_THUMBNAILER_ENTRY="${PROJECT_SOURCE_DIR}/tools/quarnel.thumbnailer")
add_dependencies(tools_tests quarnel-render)
