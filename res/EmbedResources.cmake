# cmake -DINPUT=file.res -DOUTPUT=file.cpp [-DSYMBOL=name] -P EmbedResources.cmake
#
# Writes a C++ source holding the bytes of a compiled resource file. Without
# SYMBOL the source makes them the running program's own resources; with
# SYMBOL it defines a platform::ResourceImage of that name (for tests that
# lay out templates of their own).
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")

set(text "// Generated from ${INPUT} by EmbedResources.cmake; do not edit.\n")
string(APPEND text "#include \"platform/window/resources.h\"\n\nnamespace {\n")
string(APPEND text "alignas(16) const BYTE kBytes[${size}] = {\n    ${bytes}\n};\n")
if(SYMBOL)
  string(APPEND text "} // namespace\n\nextern const platform::ResourceImage ${SYMBOL};\n")
  string(APPEND text "const platform::ResourceImage ${SYMBOL}{kBytes, sizeof kBytes};\n")
else()
  string(APPEND text "const platform::ApplicationResources kRegistration(platform::ResourceImage{kBytes, sizeof kBytes});\n")
  string(APPEND text "} // namespace\n")
endif()

# Rewrite only on change, so that dependants rebuild only when needed.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
