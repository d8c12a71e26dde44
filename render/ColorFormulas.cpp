#include "psd/PsdDocument.h"
// placeholder: not written yet
void CPsdDocument::CmykToRgb(double, double, double, double, int&, int&, int&) {}
void CPsdDocument::LabToRgb(int, int, int, int&, int&, int&) {}
void CPsdDocument::XyzToRgb(double, double, double, int&, int&, int&) {}
