# The installed desktop files: the menu entry and the software centre entry
# validate with the desktop's own checkers when they are there, the entry's
# release is the project's version, and an install puts every file in place.
if(QUARNEL_GUI)
  find_program(QUARNEL_DESKTOP_FILE_VALIDATE desktop-file-validate)
  find_program(QUARNEL_APPSTREAMCLI appstreamcli)
  if(QUARNEL_DESKTOP_FILE_VALIDATE)
    add_test(NAME desktop_entry_validates COMMAND "${QUARNEL_DESKTOP_FILE_VALIDATE}" "${QUARNEL_DESKTOP_ENTRY}")
  else()
    message(STATUS "desktop-file-validate not found: the desktop entry is not validated")
  endif()
  if(QUARNEL_APPSTREAMCLI)
    add_test(NAME metainfo_validates COMMAND "${QUARNEL_APPSTREAMCLI}" validate --no-net "${QUARNEL_METAINFO}")
  else()
    message(STATUS "appstreamcli not found: the metainfo file is not validated")
  endif()

  add_test(NAME metainfo_release_is_project_version
    COMMAND ${CMAKE_COMMAND} "-DMETAINFO=${QUARNEL_METAINFO}" "-DVERSION=${PROJECT_VERSION}"
            -P "${CMAKE_CURRENT_SOURCE_DIR}/desktop/CheckMetainfoVersion.cmake")
  get_filename_component(metainfo_name "${QUARNEL_METAINFO}" NAME)
  add_test(NAME install_puts_every_file_in_place
    COMMAND ${CMAKE_COMMAND} "-DBUILD_DIR=${PROJECT_BINARY_DIR}" "-DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install-check"
            "-DMETAINFO_NAME=${metainfo_name}"
            -P "${CMAKE_CURRENT_SOURCE_DIR}/desktop/CheckInstall.cmake")
endif()

# The viewer program itself on an X server of the test's own (Xvfb), and
# with no display at all.
if(QUARNEL_GUI)
  quarnel_test(desktop_viewer_tests desktop/ViewerOnXTest.cpp LIBS quarnel_platform_window)
  add_dependencies(desktop_viewer_tests quarnel)
  target_compile_definitions(desktop_viewer_tests PRIVATE QUARNEL_VIEWER="$<TARGET_FILE:quarnel>")
endif()
