# The ground floor: plain pictures, the thread pool and the ordered hand-over.
quarnel_test(pixels_tests pixels/PictureTest.cpp pixels/ThreadPoolTest.cpp pixels/WorkPoolTest.cpp
  pixels/TurnsTest.cpp LIBS quarnel_pixels)
# The pool when memory runs out, under an operator new that fails on demand.
quarnel_test(pixels_memory_tests pixels/WorkPoolMemoryTest.cpp LIBS quarnel_pixels)
