quarnel_test(image_data_tests
  image_data/PackBitsTest.cpp
  image_data/SideBySideTest.cpp
  image_data/BandedTest.cpp
  image_data/ImageDataTest.cpp
  image_data/WholeFileTest.cpp
  LIBS quarnel_document)
