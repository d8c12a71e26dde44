// Dropped files and the clipboard, on Qt's drag and drop and clipboard.
#include "platform/core/crt.h"
#include "platform/window/images_p.h"
#include "platform/window/shell_p.h"
#include "platform/window/shellapi.h"
#include "platform/window/window_p.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <vector>

using platform::IsLive;

struct HDROP__ {
    std::vector<std::u16string> files;
};

namespace {

bool g_bClipboardOpen = false;

// The local files a drag carries, in its order.
std::vector<std::u16string> LocalFiles(const QMimeData* data)
{
    std::vector<std::u16string> files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // The path's own bytes, which need not be UTF-8.
        const QByteArray bytes = QFile::encodeName(url.toLocalFile());
        std::u16string wide;
        platform::Utf8ToUtf16(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), wide);
        if (!wide.empty())
            files.push_back(std::move(wide));
    }
    return files;
}

} // namespace

namespace platform {

bool AcceptsDrag(HWND window, const QMimeData* data)
{
    return IsLive(window) && window->bAcceptFiles && !LocalFiles(data).empty();
}

bool DropFiles(HWND window, const QMimeData* data)
{
    if (!AcceptsDrag(window, data))
        return false;
    // The drop lives as long as its message: a handler that forgets
    // DragFinish leaks nothing, and one that calls it frees nothing twice.
    HDROP__ drop{LocalFiles(data)};
    SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(&drop), 0);
    return true;
}

} // namespace platform

void DragAcceptFiles(HWND hWnd, BOOL fAccept)
{
    if (!IsLive(hWnd))
        return;
    hWnd->bAcceptFiles = fAccept != FALSE;
    hWnd->pWidget->setAcceptDrops(hWnd->bAcceptFiles);
}

UINT DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch)
{
    if (hDrop == nullptr)
        return 0;
    if (iFile == 0xFFFFFFFF)
        return static_cast<UINT>(hDrop->files.size());
    if (iFile >= hDrop->files.size())
        return 0;
    const std::u16string& file = hDrop->files[iFile];
    if (lpszFile != nullptr && cch > 0) {
        const std::size_t copied = std::min<std::size_t>(file.size(), cch - 1);
        file.copy(lpszFile, copied);
        lpszFile[copied] = 0;
        return static_cast<UINT>(copied);
    }
    return static_cast<UINT>(file.size());
}

void DragFinish(HDROP)
{
    // The platform releases the drop when its message has been handled.
}

BOOL OpenClipboard(HWND)
{
    if (g_bClipboardOpen || QGuiApplication::instance() == nullptr)
        return FALSE;
    g_bClipboardOpen = true;
    return TRUE;
}

BOOL EmptyClipboard()
{
    if (!g_bClipboardOpen)
        return FALSE;
    QGuiApplication::clipboard()->clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem)
{
    if (!g_bClipboardOpen || uFormat != CF_BITMAP || hMem == nullptr)
        return nullptr;
    auto* bitmap = dynamic_cast<GdiBitmap*>(static_cast<GdiObject*>(hMem));
    if (bitmap == nullptr)
        return nullptr;
    const QImage image = platform::ImageFromBitmap(*bitmap);
    if (image.isNull())
        return nullptr;
    QGuiApplication::clipboard()->setImage(image);
    return hMem;
}

BOOL CloseClipboard()
{
    if (!g_bClipboardOpen)
        return FALSE;
    g_bClipboardOpen = false;
    return TRUE;
}
