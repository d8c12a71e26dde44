quarnel_test(image_data_tests
  image_data/PackBitsTest.cpp
  image_data/RowRouteTest.cpp
  image_data/RowSinkTest.cpp
  image_data/WriterLayoutTest.cpp
  image_data/ParallelBandsTest.cpp
  image_data/BandedTest.cpp
  image_data/ImageDataTest.cpp
  image_data/WholeFileTest.cpp
  LIBS quarnel_document)
# Small pictures written by other programs, each as its writer lays out
# run-length rows (made with ImageMagick 6.9's convert).
target_compile_definitions(image_data_tests PRIVATE
  QUARNEL_WRITERS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/image_data/writers")
