# Every file of the shared PSD corpus against its reference result.
find_package(PNG REQUIRED)
quarnel_test(conformance_tests
  conformance/CorpusConformanceTest.cpp
  conformance/LayerRoadConformanceTest.cpp
  conformance/PngFile.cpp
  LIBS quarnel_document PNG::PNG)
