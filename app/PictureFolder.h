// The pictures beside the one shown: the PSD and PSB files of its folder in
// the order a file manager shows them, and the step from one to the next.
#pragma once

#include "platform/core/cstring.h"

#include <vector>

// Negative, zero or positive as a sorts before, with or after b: letters
// without regard to case, a run of digits by its value (a2 before a10), and
// names that differ only there in their plain order, so the order is total.
int CompareNaturally(const CString& a, const CString& b);

// True for a name ending in .psd or .psb, in any case.
bool IsPictureName(const CString& name);

// The folder part of a path ("" for a bare name), without the last slash;
// "/" for a file at the root.
CString FolderOf(const CString& path);
// The last part of a path.
CString NameOf(const CString& path);

// The full paths of the PSD and PSB files in the folder, folders left out,
// in natural order; empty when the folder cannot be read.
std::vector<CString> PicturesIn(const CString& folder);

enum class PictureStep { Next, Previous, First, Last };

// The picture a step from the one at path goes to, in its folder: the one
// after or before it (none past either end: the steps do not wrap), or the
// first or last. The file at path need not be there any more, nor be a
// picture: the step goes from where its name would stand. Empty when there
// is nowhere to go.
CString StepPicture(const CString& path, PictureStep step);
