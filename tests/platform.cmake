# The platform layer, room by room: the C runtime and the graphics without Qt;
# the window layer and the framework's common dialogs on Qt's offscreen
# platform.
quarnel_test(platform_core_tests platform/core/CrtTest.cpp platform/core/WaitingReadTest.cpp platform/core/GdiTest.cpp
  platform/core/StretchTest.cpp
  LIBS quarnel_platform_core)
if(QUARNEL_GUI)
  quarnel_test(platform_common_dialog_tests platform/framework/CommonDialogsTest.cpp app/LeakSuppressions.cpp
    LIBS quarnel_platform_framework quarnel_resources)
  quarnel_test(platform_window_tests platform/window/WindowTest.cpp platform/window/ScreenTest.cpp
    platform/window/KeyboardTest.cpp app/LeakSuppressions.cpp
    "${CMAKE_CURRENT_BINARY_DIR}/LayoutTestResources.cpp"
    LIBS quarnel_platform_framework quarnel_resources)
endif()
