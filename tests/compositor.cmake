# The compositor: layer stacks built in memory, drawn and read back.
quarnel_test(compositor_tests
  compositor/BlendModeTest.cpp
  LIBS quarnel_compositor)
