# The display bitmap, the pixel conversion and the
# colour formulas. The documents are set up by hand: nothing here loads a file.
quarnel_test(render_tests
  render/ColorFormulasTest.cpp
  render/DisplayBitmapTest.cpp
  render/ConvertPixelsTest.cpp
  render/CmykIntegerFormTest.cpp
  render/LabFastTest.cpp
  LIBS quarnel_document)
