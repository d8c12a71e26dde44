// Icons and bitmaps from a module's resources, rebuilt as .ico and .bmp files
// for Qt's readers; a bitmap becomes one of the graphics layer's own, so that
// DeleteObject releases it like any other.
#include "platform/core/littleendian.h"
#include "platform/window/images_p.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPixmap>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

// Every icon alive, so that a stale handle is refused rather than freed
// twice, and so that the icons a program never destroys (its window icon)
// are released when the process ends, as the platform does.
std::unordered_map<const HICON__*, std::unique_ptr<HICON__>>& LiveIcons()
{
    static std::unordered_map<const HICON__*, std::unique_ptr<HICON__>> icons;
    return icons;
}

using platform::ReadDword;
using platform::ReadWord;

void AppendWord(QByteArray& out, WORD value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}
void AppendDword(QByteArray& out, DWORD value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The icon group directory: 6 bytes of header, then 14 bytes an image whose
// last field names the RT_ICON resource holding it.
QByteArray BuildIconFile(HINSTANCE instance, const BYTE* group, DWORD groupSize)
{
    if (groupSize < 6 || ReadWord(group + 2) != 1)
        return {};
    const WORD count = ReadWord(group + 4);
    if (groupSize < 6 + 14u * count)
        return {};
    struct Image {
        const BYTE* entry;
        const BYTE* data;
        DWORD size;
    };
    std::vector<Image> images;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* entry = group + 6 + 14 * i;
        HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(ReadWord(entry + 12)), RT_ICON);
        if (resource == nullptr)
            continue;
        images.push_back(
            {entry, static_cast<const BYTE*>(LoadResource(instance, resource)), SizeofResource(instance, resource)});
    }
    QByteArray file;
    AppendWord(file, 0);
    AppendWord(file, 1);
    AppendWord(file, static_cast<WORD>(images.size()));
    DWORD offset = static_cast<DWORD>(6 + 16 * images.size());
    for (const Image& image : images) {
        file.append(reinterpret_cast<const char*>(image.entry), 8); // size, colours, planes, depth
        AppendDword(file, image.size);
        AppendDword(file, offset);
        offset += image.size;
    }
    for (const Image& image : images)
        file.append(reinterpret_cast<const char*>(image.data), static_cast<qsizetype>(image.size));
    return file;
}

} // namespace

HICON__::HICON__() = default;
HICON__::~HICON__() = default;

QIcon HICON__::Icon() const
{
    QIcon icon;
    for (const QImage& image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

namespace platform {

int LiveIconCount()
{
    return static_cast<int>(LiveIcons().size());
}

QImage ImageFromBitmap(const GdiBitmap& bitmap)
{
    if (!bitmap.pBits || bitmap.nWidth <= 0 || bitmap.nHeight <= 0)
        return {};
    const QImage::Format format = bitmap.nPixelBytes == 4 ? QImage::Format_RGB32 : QImage::Format_BGR888;
    const QImage stored(bitmap.pBits.get(), bitmap.nWidth, bitmap.nHeight, static_cast<qsizetype>(bitmap.nStride),
                        format);
    // Both forms give an image of its own, which outlives the bitmap.
    return bitmap.bTopDown ? stored.copy() : stored.mirrored(false, true);
}

} // namespace platform

HICON LoadIconW(HINSTANCE instance, LPCWSTR name)
{
    // The platform's own stock icons (a null module) are not offered.
    if (instance == nullptr)
        return nullptr;
    HRSRC group = FindResourceW(instance, name, RT_GROUP_ICON);
    if (group == nullptr)
        return nullptr;
    QByteArray file = BuildIconFile(instance, static_cast<const BYTE*>(LoadResource(instance, group)),
                                    SizeofResource(instance, group));
    if (file.isEmpty())
        return nullptr;
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    std::vector<QImage> images;
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i))
            break;
        QImage image = reader.read();
        if (!image.isNull())
            images.push_back(std::move(image));
    }
    if (images.empty())
        return nullptr;
    auto icon = std::make_unique<HICON__>();
    icon->images = std::move(images);
    HICON handle = icon.get();
    LiveIcons().emplace(handle, std::move(icon));
    return handle;
}

BOOL DestroyIcon(HICON icon)
{
    return LiveIcons().erase(icon) != 0 ? TRUE : FALSE;
}

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name)
{
    if (instance == nullptr)
        return nullptr;
    HRSRC resource = FindResourceW(instance, name, RT_BITMAP);
    if (resource == nullptr)
        return nullptr;
    const auto* dib = static_cast<const BYTE*>(LoadResource(instance, resource));
    const DWORD size = SizeofResource(instance, resource);
    if (size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    const DWORD headerSize = ReadDword(dib);
    const WORD bitCount = ReadWord(dib + 14);
    const DWORD compression = ReadDword(dib + 16);
    DWORD colours = ReadDword(dib + 32);
    if (colours == 0 && bitCount <= 8)
        colours = 1u << bitCount;
    const DWORD masks = (compression == 3 && headerSize == 40) ? 12 : 0;
    if (headerSize < 40 || headerSize > size || colours > 256)
        return nullptr;
    QByteArray file("BM");
    AppendDword(file, 14 + size);
    AppendDword(file, 0);
    AppendDword(file, 14 + headerSize + masks + colours * 4);
    file.append(reinterpret_cast<const char*>(dib), static_cast<qsizetype>(size));
    QImage image = QImage::fromData(file, "BMP").convertToFormat(QImage::Format_RGB888);
    if (image.isNull())
        return nullptr;

    HBITMAP bitmap = platform::CreateRgbBitmap(image.width(), image.height());
    if (bitmap == nullptr)
        return nullptr;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* in = image.constScanLine(y);
        BYTE* out = bitmap->Row(y);
        for (int x = 0; x < image.width(); ++x) {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    return bitmap;
}
