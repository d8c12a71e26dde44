# The program's resources, the relayout, the main dialog with its Open, About
# and painting, on Qt's offscreen platform.
if(QUARNEL_GUI)
  quarnel_compile_resources("${CMAKE_CURRENT_SOURCE_DIR}/app/LayoutTest.rc"
    "${CMAKE_CURRENT_BINARY_DIR}/LayoutTestResources.cpp"
    SYMBOL kLayoutTestResources
    INCLUDES "${PROJECT_SOURCE_DIR}/res")

  quarnel_test(app_resource_tests app/ResourceTest.cpp app/LeakSuppressions.cpp LIBS quarnel_platform_window quarnel_resources)
  quarnel_test(app_layout_tests app/ApplyDialogLayoutTest.cpp app/LeakSuppressions.cpp "${CMAKE_CURRENT_BINARY_DIR}/LayoutTestResources.cpp"
    LIBS quarnel_app quarnel_resources)
  quarnel_test(app_dialog_tests app/QuarnelDlgTest.cpp app/LeakSuppressions.cpp "${PROJECT_SOURCE_DIR}/app/QuarnelApp.cpp"
    LIBS quarnel_app quarnel_resources)
  quarnel_test(app_picture_tests app/QuarnelDlgPictureTest.cpp app/LoadFailureTextTest.cpp app/LeakSuppressions.cpp "${PROJECT_SOURCE_DIR}/app/QuarnelApp.cpp"
    LIBS quarnel_app quarnel_resources)
  # The converter runs in-process beside the dialog, to compare their words.
  find_package(PNG REQUIRED)
  quarnel_test(app_words_tests app/SameFailureWordsTest.cpp app/LeakSuppressions.cpp "${PROJECT_SOURCE_DIR}/app/QuarnelApp.cpp"
    conformance/PngFile.cpp LIBS quarnel_app quarnel_resources quarnel_render_output PNG::PNG)
  quarnel_test(app_folder_tests app/QuarnelDlgFolderTest.cpp app/LeakSuppressions.cpp "${PROJECT_SOURCE_DIR}/app/QuarnelApp.cpp"
    LIBS quarnel_app quarnel_resources)
  quarnel_test(app_scale_tests app/ScaleFactorTest.cpp app/LeakSuppressions.cpp "${PROJECT_SOURCE_DIR}/app/QuarnelApp.cpp"
    "${CMAKE_CURRENT_BINARY_DIR}/LayoutTestResources.cpp" LIBS quarnel_app quarnel_resources)
endif()

# The desktop's behaviours once more in a real X server, where one can be
# started (Xvfb); skipped where not.
if(QUARNEL_GUI)
  foreach(program app_folder_tests app_scale_tests app_picture_tests)
    add_test(NAME x_server/${program}
      COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/support/on-x-server.sh" $<TARGET_FILE:${program}>)
    set_tests_properties(x_server/${program} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  endforeach()
endif()
