# cmake -DMETAINFO=file -DVERSION=x.y.z.w -P CheckMetainfoVersion.cmake:
# fails unless the newest (first) release in METAINFO is VERSION.
file(READ "${METAINFO}" text)
string(REGEX MATCH "<release[^>]* version=\"([^\"]*)\"" found "${text}")
if(NOT found)
  message(FATAL_ERROR "${METAINFO} lists no release")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${METAINFO}: the newest release is ${CMAKE_MATCH_1}, the project's version ${VERSION}")
endif()
