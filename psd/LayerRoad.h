// The side road of a load: a document whose composite is not real (resource
// 1057 says so) is drawn from its layers by the compositor, and the picture
// joins the conversion to the display bitmap as image data would.
#pragma once

#include "psd/PsdDocument.h"

#include <cstdio>
#include <sys/types.h>

// DrawFromLayers' answer when the load goes on to the image data instead.
constexpr int kNotDrawnFromLayers = 1;

// Whether the load takes the side road once it knows the layer section has
// layers: as the document's choice of road says (by default, when the file
// says its composite is not real).
bool TakesLayerRoad(const CPsdDocument& document);

// Reads the layer section at nSectionStart and draws the picture from it.
// Returns a load result code, or kNotDrawnFromLayers when there are no
// layers, the section or a layer is damaged, the compositor cannot draw the
// mode, or the file ends before the image data at nImageDataStart can: the
// image data stage then runs as before.
int DrawFromLayers(CPsdDocument& document, FILE* stream, off_t nSectionStart, off_t nImageDataStart);
