# The ground floor: plain pictures, the thread pool, the ordered hand-over
# and the resample room.
quarnel_test(pixels_tests pixels/PictureTest.cpp pixels/ThreadPoolTest.cpp pixels/WorkPoolTest.cpp
  pixels/TurnsTest.cpp pixels/BoxFilterTest.cpp pixels/ScaleDownTest.cpp LIBS quarnel_pixels)
# The pool when memory runs out, under an operator new that fails on demand.
quarnel_test(pixels_memory_tests pixels/WorkPoolMemoryTest.cpp LIBS quarnel_pixels)
