quarnel_test(psd_reader_tests
  psd/HeaderTest.cpp
  psd/ColorModeDataTest.cpp
  psd/ImageResourcesTest.cpp
  psd/LayerSectionTest.cpp
  psd/DocumentTest.cpp
  psd/MemoryLimitTest.cpp
  LIBS quarnel_document)
