// The document's patterns (the Patt, Pat2 and Pat3 blocks of the layer
// section's additional information), which pattern fill layers name by id.
#pragma once

#include "psd/FieldReader.h"
#include "psd/LayerSectionReader.h"

#include <vector>

// Appends the patterns of one block, their pixels decoded. A pattern that
// does not read, or whose pixels within refuses with heldBytes (the bytes
// of the patterns read so far, which grows), is left out.
void ReadPatterns(CSpanReader& block, std::vector<StoredPattern>& patterns, std::uint64_t& heldBytes,
                  const LayerMemoryCheck& within);
