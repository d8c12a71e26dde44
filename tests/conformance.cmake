# Every file of the shared PSD corpus against its reference result.
find_package(PNG REQUIRED)
quarnel_test(conformance_tests
  conformance/CorpusConformanceTest.cpp
  conformance/LayerRoadConformanceTest.cpp
  conformance/PngFile.cpp
  LIBS quarnel_document PNG::PNG)
target_compile_definitions(conformance_tests PRIVATE QUARNEL_LAYERED_DIR="${PROJECT_SOURCE_DIR}/tests/layered")
