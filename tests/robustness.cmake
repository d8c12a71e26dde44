# Damaged files, truncation sweeps and the memory a refused file may take:
# the loads run under a counting operator new (AllocationCounter.cpp).
quarnel_test(robustness_tests
  robustness/AllocationCounter.cpp
  robustness/DamagedFilesTest.cpp
  robustness/TruncationSweepTest.cpp
  robustness/MemoryLimitTest.cpp
  LIBS quarnel_document)

# Folders, FIFOs, sockets and devices as input, and names that are not UTF-8.
quarnel_test(robustness_input_tests robustness/SpecialInputsTest.cpp LIBS quarnel_document)

# The scaling's own figures against what it allocates.
quarnel_test(output_memory_tests robustness/AllocationCounter.cpp robustness/OutputMemoryTest.cpp
  LIBS quarnel_render_output)
