# The picture files (imagefile/): the BMP and PNG writers on plain
# pictures, read back through libpng and, for the PNG streams' layout, a
# second inflater apart from the writer's zlib.
find_package(PNG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
quarnel_test(imagefile_tests
  imagefile/ImageWritersTest.cpp
  imagefile/BmpFormatTest.cpp
  conformance/PngFile.cpp
  LIBS quarnel_imagefile PNG::PNG PkgConfig::LIBDEFLATE)

# The PNG writer's own figure against what it allocates, under a counting
# operator new (robustness/AllocationCounter.cpp).
quarnel_test(imagefile_memory_tests robustness/AllocationCounter.cpp imagefile/WriterMemoryTest.cpp
  LIBS quarnel_imagefile)
