# The process entry: the command line, and one viewer per user and display,
# driven through a probe program on the real entry point whose application
# object reports what it is asked to do.
if(QUARNEL_GUI)
  add_executable(quarnel_start_probe platform/main/StartProbe.cpp)
  target_link_libraries(quarnel_start_probe PRIVATE quarnel_platform_main)

  quarnel_test(platform_main_tests platform/main/CommandLineTest.cpp LIBS quarnel_platform_main)
  quarnel_test(robustness_start_tests robustness/SingleInstanceTest.cpp LIBS quarnel_platform_main)
  foreach(target platform_main_tests robustness_start_tests)
    add_dependencies(${target} quarnel_start_probe)
    target_compile_definitions(${target} PRIVATE QUARNEL_START_PROBE="$<TARGET_FILE:quarnel_start_probe>")
  endforeach()
endif()
