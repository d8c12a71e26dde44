# The layer check itself: the tree passes it, and an include planted
# against each of its rules is caught.
add_test(NAME check_layers_catches_planted_includes
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/layers/check-layers-test.sh ${PROJECT_SOURCE_DIR})
