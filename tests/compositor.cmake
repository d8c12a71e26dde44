# The compositor: layer stacks built in memory, drawn and read back.
quarnel_test(compositor_tests
  compositor/BlendModeTest.cpp
  compositor/LayerStructureTest.cpp
  compositor/MaskTest.cpp
  compositor/FillAndModeTest.cpp
  compositor/CompositeMemoryTest.cpp
  LIBS quarnel_compositor)
