# The ground floor: plain pictures, the thread pool and the ordered hand-over.
quarnel_test(pixels_tests pixels/PictureTest.cpp pixels/ThreadPoolTest.cpp pixels/WorkPoolTest.cpp
  pixels/TurnsTest.cpp LIBS quarnel_pixels)
