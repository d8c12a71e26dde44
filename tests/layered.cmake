# Documents without a real composite, drawn from their layers, against
# psd-tools' composite. The Debian package installs psd-tools for the
# system's own Python, which is looked for first; without psd-tools the test
# is skipped.
find_program(QUARNEL_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(QUARNEL_SYSTEM_PYTHON python3)
add_test(NAME LayeredDocuments.MatchPsdToolsCompositeOverWhite
  COMMAND ${QUARNEL_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/layered/compare-with-psd-tools.py
    $<TARGET_FILE:quarnel-render> ${PROJECT_SOURCE_DIR}/../shared/psd-corpus ${CMAKE_CURRENT_SOURCE_DIR}/layered)
set_tests_properties(LayeredDocuments.MatchPsdToolsCompositeOverWhite PROPERTIES SKIP_RETURN_CODE 77)
