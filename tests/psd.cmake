quarnel_test(psd_reader_tests
  psd/HeaderTest.cpp
  psd/ColorModeDataTest.cpp
  psd/ImageResourcesTest.cpp
  psd/LayerSectionTest.cpp
  psd/DocumentTest.cpp
  psd/MemoryLimitTest.cpp
  LIBS quarnel_document)

# The layer section reader, its fixtures compressed by libdeflate.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
quarnel_test(psd_layer_tests
  psd/FieldReaderTest.cpp
  psd/LayerReaderTest.cpp
  psd/LayerChannelsTest.cpp
  psd/DescriptorTest.cpp
  psd/LayerRoadTest.cpp
  LIBS quarnel_document PkgConfig::LIBDEFLATE)
