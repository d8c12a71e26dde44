// The icon object behind an HICON and the conversions between the platform's
// images and Qt's, for the window layer.
#pragma once

#include "platform/core/gdi.h"
#include "platform/window/winuser.h"

#include <QIcon>
#include <QImage>
#include <vector>

struct HICON__ {
    HICON__();
    ~HICON__();
    HICON__(const HICON__&) = delete;
    HICON__& operator=(const HICON__&) = delete;

    std::vector<QImage> images; // every size and depth of the icon group
    QIcon Icon() const;
};

namespace platform {

// Icons alive now; tests use it to see that an icon was, or was not, destroyed.
// An icon lives until DestroyIcon, or until the process ends.
int LiveIconCount();

// The picture of a 24-bit bitmap, row 0 at the top.
QImage ImageFromBitmap(const GdiBitmap& bitmap);

} // namespace platform
