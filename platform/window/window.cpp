// Windows on Qt widgets: the dialog built from its template, its controls,
// messages, painting through a client-area surface, deferred moves, dialog
// units and the handheld's screen.
#include "platform/window/window.h"

#include "platform/framework/afxwin.h"
#include "platform/window/dialogtemplate.h"
#include "platform/window/images_p.h"
#include "platform/window/window_p.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>
#include <limits>
#include <unordered_set>

namespace {

// Name of the widget property in which the HWND__ constructor stores its own address; WindowOf
// reads it back to get from a widget to its window.
constexpr const char* kWindowProperty = "quarnel.hwnd";

// The windows that exist now: the HWND__ constructor adds to the set and the destructor removes
// from it. IsLive looks a handle up here by address alone, so a handle whose window is gone is
// recognised without reading its memory.
std::unordered_set<const HWND__*>& LiveWindows()
{
    static std::unordered_set<const HWND__*> windows;
    return windows;
}

// Empty until the screen is first asked for: its size comes from the dialog font.
QSize g_screenSize;
// The dialog that BecomeScreen made the screen. While it is set, NotifyClientSize copies its size
// into Screen(), and SetWindowPos resizes it but never moves it. Its destructor resets it to null,
// and the last size stays in g_screenSize.
HWND g_screenWindow = nullptr;

// The handheld's portrait screen, 240 x 320 pixels at its dialog font's
// base units of 6 x 13, that is 160 x 197 dialog units, measured here in
// this desktop's dialog font, so that the program's templates fit as they
// do on the device.
QSize& Screen()
{
    // A default QSize is invalid, which serves as the mark for a size not yet worked out.
    if (!g_screenSize.isValid()) {
        // Fonts cannot be measured before the application object exists, so the device's pixel
        // size is stored instead.
        if (QGuiApplication::instance() == nullptr)
            return g_screenSize = QSize(240, 320);
        // At the device's 6 x 13 this gives 160 * 6 / 4 = 240 and 197 * 13 / 8 = 320.1, rounded to
        // 320. At base units of 7 x 14 it gives 280 x 345.
        const LONG units = GetDialogBaseUnits();
        g_screenSize = QSize(MulDiv(160, LOWORD(static_cast<UINT_PTR>(units)), 4),
                             MulDiv(197, HIWORD(static_cast<UINT_PTR>(units)), 8));
    }
    return g_screenSize;
}

bool IsLive(HWND window)
{
    return window != nullptr && LiveWindows().count(window) != 0;
}

QString ToQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

void NotifyClientSize(HWND window);

// Has the window paint an area of its client surface. The system erases
// what it uncovers; only an InvalidateRect without erasing leaves the old
// surface for the handler to draw over. False when the window went away.
bool PaintClientArea(HWND window, const RECT& area)
{
    // An explicit request to erase wins. With neither flag set, Qt asked for the paint because
    // something was uncovered, and that erases too. Only bInvalidatedWithoutErase on its own gives
    // false.
    const bool erase = window->bEraseRequested || !window->bInvalidatedWithoutErase;
    window->bInvalidatedWithoutErase = false;
    window->paintRect = area;
    // BeginPaint reads this flag, sends WM_ERASEBKGND for it and clears it.
    window->bEraseRequested = erase;
    // Tells BeginPaint to keep the paintRect set above instead of widening it to the whole client
    // area.
    window->bPainting = true;
    SendMessageW(window, WM_PAINT, 0, 0);
    // The handler may have destroyed the window, so no field may be touched before this check.
    if (!IsLive(window))
        return false;
    window->bPainting = false;
    // Also cleared here for a handler that never called BeginPaint; otherwise UpdateWindow would
    // still take the window for invalid.
    window->bEraseRequested = false;
    return true;
}

// The dialog window: its client area is the widget. Qt's events become the
// platform's messages.
class DialogWidget final : public QDialog {
public:
    explicit DialogWidget(QWidget* parent) : QDialog(parent)
    {
        // paintEvent covers its whole area, with the surface or with white, so Qt need not clear
        // the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setSizeGripEnabled(false);
    }

    // Set by CreateDialogFromTemplate once the HWND__ exists. Until then it is null and the IsLive
    // checks below make the event handlers send nothing.
    HWND m_hWnd = nullptr;

    // QDialog's own reject would hide the dialog. Here the command's handler decides whether it
    // ends.
    void reject() override
    {
        // Escape: the framework's cancel.
        if (IsLive(m_hWnd))
            SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Keeps Qt from closing the widget itself. WM_CLOSE goes out instead, and
        // DefaultWindowProc answers it with an IDOK or IDCANCEL command.
        event->ignore();
        if (IsLive(m_hWnd))
            SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QDialog::resizeEvent(event);
        if (IsLive(m_hWnd))
            NotifyClientSize(m_hWnd);
    }

    void paintEvent(QPaintEvent* event) override
    {
        if (!IsLive(m_hWnd))
            return;
        // A local copy, because the WM_PAINT handler may delete this widget; after PaintClientArea
        // returns false no member may be used.
        HWND window = m_hWnd;
        // QRect's right and bottom are the last pixel inside, RECT's the first one outside, hence
        // the + 1 below: an area 10 wide at 0 has right() 9 and becomes a RECT with right 10.
        const QRect area = event->rect();
        // UpdateWindow may have painted the surface already.
        if (window->bSurfaceFresh)
            window->bSurfaceFresh = false;
        else if (!PaintClientArea(window, RECT{area.left(), area.top(), area.right() + 1, area.bottom() + 1}))
            return;
        // Opened only after the message has been handled: the handler draws on the surface, not on
        // the widget, and the widget may be gone by then.
        QPainter painter(this);
        // Surface and widget share their coordinates, so the area is both source and target. There
        // is no surface when no BeginPaint has made one; the area is then white.
        if (window->hSurface != nullptr)
            painter.drawImage(area, platform::ImageFromBitmap(*window->hSurface), area);
        else
            painter.fillRect(area, Qt::white);
    }
};

QSize ClientSize(HWND window)
{
    return window->pWidget->size();
}

// Makes the surface match the client area. It is kept while the size is the same; after a resize
// it is replaced and its old picture is lost. An empty client area leaves the window without a
// surface.
void EnsureSurface(HWND window)
{
    const QSize size = ClientSize(window);
    if (window->hSurface != nullptr && window->hSurface->nWidth == size.width() &&
        window->hSurface->nHeight == size.height())
        return;
    if (window->hSurface != nullptr) {
        DeleteObject(window->hSurface);
        window->hSurface = nullptr;
    }
    if (size.width() <= 0 || size.height() <= 0)
        return;
    window->hSurface = platform::CreateRgbBitmap(size.width(), size.height());
    // A new surface holds nothing yet: all of it is erased.
    window->bEraseRequested = true;
    // Widens the paint to the whole client area even when the event covered a small part, since
    // the rest of a new surface has no picture either. BeginPaint copies paintRect after this call
    // for that reason.
    window->paintRect = RECT{0, 0, size.width(), size.height()};
}

// Sends WM_SIZE when the client size differs from the last one sent. Qt holds back the resize
// event of a hidden widget, so creation and SetWindowPos call this directly; when Qt's event
// arrives later with the same size, the comparison drops it.
void NotifyClientSize(HWND window)
{
    if (window->kind != WindowKind::Dialog)
        return;
    const QSize size = ClientSize(window);
    // Done before the message, so that a WM_SIZE handler asking GetSystemMetrics for the screen
    // gets the new size.
    if (window == g_screenWindow)
        Screen() = size;
    if (size == window->lastNotifiedSize)
        return;
    // Recorded before sending: a handler that sets the same size again causes no second message,
    // and the window may not exist afterwards.
    window->lastNotifiedSize = size;
    // The width goes in the low word and the height in the high one: 240 x 320 is sent as
    // 0x014000F0.
    SendMessageW(window, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(size.width()), static_cast<WORD>(size.height())));
}

// The type alone decides how the handle is cast, so it must be the type the image was stored with.
// A null handle gives an empty pixmap.
QPixmap PixmapOf(HANDLE image, WPARAM type)
{
    if (image == nullptr)
        return {};
    if (type == IMAGE_ICON) {
        const QIcon icon = static_cast<HICON>(image)->Icon();
        return icon.pixmap(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    }
    return QPixmap::fromImage(platform::ImageFromBitmap(*static_cast<HBITMAP>(image)));
}

void ShowStaticImage(HWND control)
{
    if (auto* label = qobject_cast<QLabel*>(control->pWidget)) {
        if (control->hImage != nullptr)
            label->setPixmap(PixmapOf(control->hImage, control->nImageType));
        else
            label->clear();
    }
}

// Copies strText to whatever the widget can show. List boxes, scroll bars and combo boxes that
// cannot be edited show nothing of it, but WM_GETTEXT still returns it from strText.
void ShowText(HWND window)
{
    const QString text = ToQString(window->strText);
    if (window->kind == WindowKind::Dialog)
        window->pWidget->setWindowTitle(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(window->pWidget))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(window->pWidget)) {
        // A QLabel holds either text or a pixmap, so setting text on an icon or bitmap control
        // would remove its picture.
        const DWORD type = window->dwStyle & SS_TYPEMASK;
        if (type != SS_ICON && type != SS_BITMAP)
            label->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(window->pWidget))
        edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(window->pWidget); combo != nullptr && combo->isEditable())
        combo->setEditText(text);
}

QFont DialogFont(const platform::DialogRecord& record)
{
    QFont font(record.bHasFont ? ToQString(record.strFaceName) : QStringLiteral("MS Shell Dlg"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(record.bHasFont && record.nPointSize > 0 ? record.nPointSize : 8);
    return font;
}

// The base units of a font: the average width of the Latin letters (rounded
// as the platform rounds it) and the line height.
void BaseUnits(const QFont& font, int& unitX, int& unitY)
{
    const QFontMetrics metrics(font);
    // The 52 letters' width divided by 26 is twice the average; adding 1 and halving rounds it.
    // 312 pixels give 12 and then 6; 338 give 13 and then 7, that is 6.5 rounded up.
    const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // At least 1, since a base unit of 0 would make MapDialogRect collapse every coordinate to 0.
    unitX = std::max(1, (width / 26 + 1) / 2);
    unitY = std::max(1, metrics.height());
}

// Maps a template's class, given by number or by name in any case, to a kind. For an unknown class
// the Static returned is only a placeholder; the caller must look at known.
WindowKind KindOfClass(const platform::TemplateName& name, bool& known)
{
    known = true;
    if (name.bOrdinal) {
        switch (name.nOrdinal) {
        case kClassButton: return WindowKind::Button;
        case kClassEdit: return WindowKind::Edit;
        case kClassStatic: return WindowKind::Static;
        case kClassListBox: return WindowKind::ListBox;
        case kClassScrollBar: return WindowKind::ScrollBar;
        case kClassComboBox: return WindowKind::ComboBox;
        default: break;
        }
    } else {
        const QString text = ToQString(name.strText).toLower();
        if (text == u"button")
            return WindowKind::Button;
        if (text == u"edit")
            return WindowKind::Edit;
        if (text == u"static")
            return WindowKind::Static;
        if (text == u"listbox")
            return WindowKind::ListBox;
        if (text == u"scrollbar")
            return WindowKind::ScrollBar;
        if (text == u"combobox")
            return WindowKind::ComboBox;
    }
    known = false;
    return WindowKind::Static;
}

QWidget* MakeControlWidget(WindowKind kind, DWORD style, QWidget* parent)
{
    switch (kind) {
    case WindowKind::Button: {
        // The button type is a number in the low bits of the style, not a set of flags, so it is
        // masked out and compared whole. Types not named here become push buttons.
        const DWORD type = style & BS_TYPEMASK;
        if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX)
            return new QCheckBox(parent);
        if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
            return new QRadioButton(parent);
        auto* button = new QPushButton(parent);
        button->setDefault(type == BS_DEFPUSHBUTTON);
        return button;
    }
    case WindowKind::Edit: return new QLineEdit(parent);
    case WindowKind::Static: {
        auto* label = new QLabel(parent);
        const DWORD type = style & SS_TYPEMASK;
        label->setAlignment(type == SS_CENTER  ? Qt::AlignHCenter | Qt::AlignTop
                            : type == SS_RIGHT ? Qt::AlignRight | Qt::AlignTop
                                               : Qt::AlignLeft | Qt::AlignTop);
        // Only the three plain text types wrap; other static types keep their text on one line.
        label->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
        return label;
    }
    case WindowKind::ListBox: return new QListWidget(parent);
    case WindowKind::ComboBox: return new QComboBox(parent);
    case WindowKind::ScrollBar: return new QScrollBar(parent);
    // KindOfClass never returns Dialog, so CreateControl does not get the null below.
    case WindowKind::Dialog: break;
    }
    return nullptr;
}

// Builds one control from its template item. The dialog's widget owns the control's widget, which
// in turn owns the HWND__, so nothing made here is deleted by hand except the image, which the
// HWND__ destructor frees.
HWND CreateControl(HWND dialog, const platform::DialogItemRecord& item, WindowKind kind)
{
    QWidget* widget = MakeControlWidget(kind, item.dwStyle, dialog->pWidget);
    auto* control = new HWND__(widget, kind);
    control->nId = item.nId;
    control->dwStyle = item.dwStyle | WS_CHILD;
    control->dwExStyle = item.dwExStyle;
    if (auto* frame = qobject_cast<QFrame*>(widget); frame != nullptr && (item.dwExStyle & WS_EX_CLIENTEDGE) != 0)
        frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // CreateDialogFromTemplate later looks for StrongFocus to find the first tab stop.
    widget->setFocusPolicy((item.dwStyle & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
    widget->setEnabled((item.dwStyle & WS_DISABLED) == 0);

    // The edges are converted, not the size, so that controls sharing an edge in the template
    // still meet. At 7 pixels per base unit, x 2 and cx 2 give edges 4 and 7, a width of 3, and a
    // neighbour at x 4 starts at 7. Converting cx alone would give 4 and overlap it.
    RECT rect{item.x, item.y, item.x + item.cx, item.y + item.cy};
    MapDialogRect(dialog, &rect);
    widget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);

    // An ordinal title is the number of a picture resource, loaded from the dialog's own module.
    // In controls other than icon and bitmap statics it is ignored.
    if (item.title.bOrdinal) {
        const DWORD type = item.dwStyle & SS_TYPEMASK;
        if (kind == WindowKind::Static && type == SS_ICON) {
            control->hImage = LoadIconW(dialog->hModule, MAKEINTRESOURCEW(item.title.nOrdinal));
            control->nImageType = IMAGE_ICON;
        } else if (kind == WindowKind::Static && type == SS_BITMAP) {
            control->hImage = LoadBitmapW(dialog->hModule, MAKEINTRESOURCEW(item.title.nOrdinal));
            control->nImageType = IMAGE_BITMAP;
        }
        ShowStaticImage(control);
    } else {
        control->strText = item.title.strText;
        ShowText(control);
    }

    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        // The control is a child of the button, so it exists whenever the button can be clicked.
        // The handler may destroy the dialog and this button with it, so nothing follows the
        // SendMessageW.
        QObject::connect(button, &QAbstractButton::clicked, button, [control] {
            HWND parent = GetParent(control);
            if (IsLive(parent))
                SendMessageW(parent, WM_COMMAND, MAKEWPARAM(control->nId, BN_CLICKED),
                             reinterpret_cast<LPARAM>(control));
        });
    }
    // An explicit setVisible(false) makes Qt keep the control hidden when the dialog is shown; the
    // visible ones appear together with the dialog.
    widget->setVisible((item.dwStyle & WS_VISIBLE) != 0);
    return control;
}

// Does not free the image it replaces; STM_SETIMAGE fetches the old handle before calling this.
void SetStaticImage(HWND control, WPARAM type, HANDLE image)
{
    control->hImage = image;
    control->nImageType = type;
    ShowStaticImage(control);
}

// The widget decides which set of messages applies: a combo box message sent to a list box, or the
// reverse, returns 0.
LRESULT ListOrComboMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (auto* list = qobject_cast<QListWidget*>(window->pWidget)) {
        switch (message) {
        case LB_ADDSTRING:
            list->addItem(lParam != 0 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(lParam)) : QString());
            return list->count() - 1;
        case LB_GETCOUNT: return list->count();
        case LB_GETCURSEL: {
            // A list can have a current row that is not selected, so both are checked before the
            // row counts as the selection.
            const int row = list->currentRow();
            return (row >= 0 && list->item(row)->isSelected()) ? row : LB_ERR;
        }
        case LB_SETCURSEL: {
            // An index of -1 arrives as a huge unsigned number; the cast by way of INT_PTR makes
            // it -1 again. It clears the selection and, like an index past the end, returns
            // LB_ERR.
            const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
            if (index < 0 || index >= list->count()) {
                list->setCurrentRow(-1);
                list->clearSelection();
                return LB_ERR;
            }
            list->setCurrentRow(index);
            return index;
        }
        default: return 0;
        }
    }
    if (auto* combo = qobject_cast<QComboBox*>(window->pWidget)) {
        switch (message) {
        case CB_ADDSTRING: {
            // Adding does not select, as on the device (Qt selects the first item).
            const int current = combo->currentIndex();
            combo->addItem(lParam != 0 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(lParam)) : QString());
            combo->setCurrentIndex(current);
            return combo->count() - 1;
        }
        case CB_GETCOUNT: return combo->count();
        case CB_GETCURSEL: return combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
        case CB_SETCURSEL: {
            const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
            if (index < 0 || index >= combo->count()) {
                combo->setCurrentIndex(-1);
                return CB_ERR;
            }
            combo->setCurrentIndex(index);
            return index;
        }
        default: return 0;
        }
    }
    return 0;
}

} // namespace

// Being a QObject child of its widget, the window object is deleted along with it. From here on
// IsLive accepts the handle.
HWND__::HWND__(QWidget* widget, WindowKind windowKind) : QObject(widget), pWidget(widget), kind(windowKind)
{
    LiveWindows().insert(this);
    widget->setProperty(kWindowProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
}

HWND__::~HWND__()
{
    // Taken out first, so that messages sent to this handle during the rest of the destructor are
    // ignored.
    LiveWindows().erase(this);
    if (g_screenWindow == this)
        g_screenWindow = nullptr;
    // Lets RunModalLoop return; it then finds the window gone and gives -1.
    if (pModalLoop != nullptr)
        pModalLoop->quit();
    // The owner is not deleted, only detached, and only if it still refers to this window.
    if (pWnd != nullptr && pWnd->m_hWnd == this)
        pWnd->m_hWnd = nullptr;
    if (pTemporaryWnd != nullptr) {
        // Cleared before the delete, so that the temporary object no longer refers to this window
        // when its destructor runs. Unlike pWnd, it belongs to the window.
        pTemporaryWnd->m_hWnd = nullptr;
        delete pTemporaryWnd;
    }
    if (hSurface != nullptr)
        DeleteObject(hSurface);
    // A static control owns the image it shows: the one it loaded from its
    // template, or the last one given to it (STM_SETIMAGE hands the previous
    // one back to the caller).
    if (hImage != nullptr) {
        if (nImageType == IMAGE_ICON)
            DestroyIcon(static_cast<HICON>(hImage));
        else
            DeleteObject(static_cast<HBITMAP>(hImage));
    }
}

namespace platform {

// Creates the dialog and its controls, then sends WM_INITDIALOG, shows the window and sets the
// focus. Returns null for a damaged template or an unknown control class, and also when a handler
// destroys the dialog on the way. The caller gets a dialog that is not yet modal; RunModalLoop
// does that.
HWND CreateDialogFromTemplate(HMODULE module, const BYTE* bytes, std::size_t size, HWND parent, CWnd* owner)
{
    DialogRecord record;
    if (!ReadDialogTemplate(bytes, size, record))
        return nullptr;
    // Found for the whole template before any widget exists, so that an unknown class fails with
    // nothing to undo. kinds[i] belongs to items[i].
    std::vector<WindowKind> kinds;
    for (const DialogItemRecord& item : record.items) {
        bool known = false;
        kinds.push_back(KindOfClass(item.windowClass, known));
        if (!known)
            return nullptr;
    }
    if (parent != nullptr && !IsLive(parent))
        parent = nullptr;

    auto* widget = new DialogWidget(parent != nullptr ? parent->pWidget : nullptr);
    auto* dialog = new HWND__(widget, WindowKind::Dialog);
    widget->m_hWnd = dialog;
    dialog->hModule = module;
    // Held back until ShowWindow sets it, so that the style tells the truth while WM_SIZE and
    // WM_INITDIALOG are handled.
    dialog->dwStyle = record.dwStyle & ~WS_VISIBLE;
    dialog->dwExStyle = record.dwExStyle;
    dialog->strText = record.title.strText;
    if (owner != nullptr) {
        // Attached before the first message, so that the owner's WindowProc receives WM_SIZE and
        // WM_INITDIALOG too.
        owner->m_hWnd = dialog;
        dialog->pWnd = owner;
    }
    const QFont font = DialogFont(record);
    widget->setFont(font);
    // Needed before the first MapDialogRect, which scales by these units.
    BaseUnits(font, dialog->nBaseUnitX, dialog->nBaseUnitY);
    ShowText(dialog);

    // The window first, at the template's size: its size message comes
    // before any control exists.
    RECT rect{0, 0, record.cx, record.cy};
    MapDialogRect(dialog, &rect);
    widget->resize(std::max<LONG>(1, rect.right), std::max<LONG>(1, rect.bottom));
    // The widget is still hidden, so Qt would send its resize event only when it is shown.
    NotifyClientSize(dialog);
    if (!IsLive(dialog))
        return nullptr;

    for (std::size_t i = 0; i < record.items.size(); ++i)
        CreateControl(dialog, record.items[i], kinds[i]);

    const LRESULT focusDefault = SendMessageW(dialog, WM_INITDIALOG, 0, 0);
    if (!IsLive(dialog))
        return nullptr;
    // A handler that called EndDialog during WM_INITDIALOG keeps the dialog from flashing up.
    if ((record.dwStyle & WS_VISIBLE) != 0 && !dialog->bEnded)
        ShowWindow(dialog, SW_SHOW);
    // A result of 0 means the handler has set the focus itself.
    if (focusDefault != 0) {
        for (QObject* child : widget->children()) {
            auto* control = qobject_cast<QWidget*>(child);
            // Takes the first enabled tab stop. isHidden asks for the control's own state;
            // isVisible would reject every control while the dialog itself is not shown. The
            // dialog's HWND__ is among the children too, but is no widget and gives null.
            if (control != nullptr && control->focusPolicy() == Qt::StrongFocus && control->isEnabled() &&
                !control->isHidden()) {
                control->setFocus();
                break;
            }
        }
    }
    return dialog;
}

// Runs the dialog until EndDialog or its destruction. Returns the EndDialog result, or -1 when the
// window is or becomes dead. The dialog is only hidden afterwards; destroying it is left to the
// caller.
int RunModalLoop(HWND dialog)
{
    if (!IsLive(dialog))
        return -1;
    // The dialog may have ended during WM_INITDIALOG; a loop started now would have nothing to
    // quit it.
    if (!dialog->bEnded) {
        dialog->pWidget->setWindowModality(Qt::ApplicationModal);
        QEventLoop loop;
        // The loop lives on this stack frame. EndDialog and the destructor quit it through this
        // pointer, so it must be cleared before returning.
        dialog->pModalLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        if (!IsLive(dialog))
            return -1;
        dialog->pModalLoop = nullptr;
    }
    return dialog->nResult;
}

void SetCaptionOkButton(HWND dialog, bool captionOk)
{
    if (IsLive(dialog))
        dialog->bCaptionOk = captionOk;
}

QSize ScreenSize()
{
    return Screen();
}

// Takes only a live top-level dialog, and only while no other one is the screen. From then on the
// screen size follows its client area.
void BecomeScreen(HWND dialog)
{
    if (!IsLive(dialog) || dialog->kind != WindowKind::Dialog || GetParent(dialog) != nullptr ||
        g_screenWindow != nullptr)
        return;
    g_screenWindow = dialog;
    Screen() = ClientSize(dialog);
}

QWidget* WidgetOf(HWND window)
{
    return IsLive(window) ? window->pWidget : nullptr;
}

HWND WindowOf(const QWidget* widget)
{
    if (widget == nullptr)
        return nullptr;
    // A widget without the property yields 0, which IsLive rejects as null.
    auto* window = reinterpret_cast<HWND>(widget->property(kWindowProperty).value<quintptr>());
    return IsLive(window) ? window : nullptr;
}

// The surface stays the window's: it is null until the first BeginPaint, and a paint after a
// resize deletes it and makes another, so the pointer must not be kept.
const GdiBitmap* ClientSurface(HWND window)
{
    return IsLive(window) ? window->hSurface : nullptr;
}

LRESULT DefaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsLive(window))
        return 0;
    switch (message) {
    case WM_SETTEXT:
        window->strText = lParam != 0 ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
        ShowText(window);
        return TRUE;
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(window->strText.size());
    case WM_GETTEXT: {
        const auto capacity = static_cast<std::size_t>(wParam);
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (buffer == nullptr || capacity == 0)
            return 0;
        // The capacity includes the terminator: with room for 5, "Options" is copied as "Opti" and
        // the result is 4.
        const std::size_t n = std::min(capacity - 1, window->strText.size());
        std::copy_n(window->strText.data(), n, buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_SETICON: {
        if (window->kind != WindowKind::Dialog)
            return 0;
        // The slot is a reference, so storing the new icon below changes the window. The title bar
        // shows the big icon if there is one, else the small one. The destructor frees neither.
        HICON& slot = wParam == ICON_BIG ? window->hBigIcon : window->hSmallIcon;
        HICON previous = slot;
        slot = reinterpret_cast<HICON>(lParam);
        HICON shown = window->hBigIcon != nullptr ? window->hBigIcon : window->hSmallIcon;
        window->pWidget->setWindowIcon(shown != nullptr ? shown->Icon() : QIcon());
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON: return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? window->hBigIcon : window->hSmallIcon);
    case STM_GETIMAGE:
        if (window->kind != WindowKind::Static || window->nImageType != wParam)
            return 0;
        return reinterpret_cast<LRESULT>(window->hImage);
    case STM_SETIMAGE: {
        if (window->kind != WindowKind::Static || (wParam != IMAGE_ICON && wParam != IMAGE_BITMAP))
            return 0;
        // The old image is handed back only if it is of the type being set. It must be read before
        // SetStaticImage overwrites it.
        HANDLE previous = window->nImageType == wParam ? window->hImage : nullptr;
        SetStaticImage(window, wParam, reinterpret_cast<HANDLE>(lParam));
        return reinterpret_cast<LRESULT>(previous);
    }
    case LB_ADDSTRING:
    case LB_GETCOUNT:
    case LB_GETCURSEL:
    case LB_SETCURSEL:
    case CB_ADDSTRING:
    case CB_GETCOUNT:
    case CB_GETCURSEL:
    case CB_SETCURSEL: return ListOrComboMessage(window, message, wParam, lParam);
    case WM_CLOSE:
        if (window->kind == WindowKind::Dialog)
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(window->bCaptionOk ? IDOK : IDCANCEL, BN_CLICKED), 0);
        return 0;
    // Fills only paintRect, which BeginPaint has settled before sending this. Returning TRUE makes
    // BeginPaint report fErase as false.
    case WM_ERASEBKGND: {
        // The handheld's dialogs are white.
        FillRect(reinterpret_cast<HDC>(wParam), &window->paintRect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        return TRUE;
    }
    // Even without drawing, the pair matters: BeginPaint creates the surface and has it erased,
    // which gives an unhandled dialog its white background.
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    default: return 0;
    }
}

} // namespace platform

// Delivers at once, to the attached framework object first, then to a temporary one, else to
// DefaultWindowProc. Handlers may destroy the window, so callers must check it with IsLive before
// using it again.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsLive(window))
        return 0;
    if (window->pWnd != nullptr)
        return window->pWnd->WindowProc(message, wParam, lParam);
    if (window->pTemporaryWnd != nullptr)
        return window->pTemporaryWnd->WindowProc(message, wParam, lParam);
    return platform::DefaultWindowProc(window, message, wParam, lParam);
}

BOOL IsWindow(HWND window)
{
    return IsLive(window) ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND window)
{
    if (!IsLive(window))
        return FALSE;
    // The widget takes its window object and its controls with it.
    delete window->pWidget;
    return TRUE;
}

HWND GetParent(HWND window)
{
    if (!IsLive(window) || window->pWidget->parentWidget() == nullptr)
        return nullptr;
    return platform::WindowOf(window->pWidget->parentWidget());
}

HWND GetDlgItem(HWND dialog, int id)
{
    if (!IsLive(dialog))
        return nullptr;
    // Searches direct children only. Dialogs created with this one as parent are Qt children of it
    // too, so their kind is excluded. The first control with the id wins, and an id of -1 matches
    // one stored as 0xFFFF.
    for (QObject* child : dialog->pWidget->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        HWND control = platform::WindowOf(widget);
        if (control != nullptr && control != dialog && control->kind != WindowKind::Dialog &&
            control->nId == static_cast<WORD>(id))
            return control;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND window)
{
    return IsLive(window) ? window->nId : 0;
}

LONG GetWindowLongW(HWND window, int index)
{
    if (!IsLive(window))
        return 0;
    switch (index) {
    case GWL_STYLE: return static_cast<LONG>(window->dwStyle);
    case GWL_EXSTYLE: return static_cast<LONG>(window->dwExStyle);
    case GWL_ID: return window->nId;
    default: return 0;
    }
}

BOOL ShowWindow(HWND window, int command)
{
    if (!IsLive(window))
        return FALSE;
    // The style bit is changed together with the widget, so that GetWindowLongW agrees with what
    // is shown. The result is the state before the call.
    const BOOL wasVisible = (window->dwStyle & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        window->dwStyle &= ~WS_VISIBLE;
        window->pWidget->hide();
    } else {
        window->dwStyle |= WS_VISIBLE;
        window->pWidget->show();
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND window)
{
    // isHidden speaks only of the widget itself, so each parent is asked as well: a control on a
    // hidden dialog is not visible.
    for (HWND w = window; w != nullptr; w = GetParent(w)) {
        if (!IsLive(w) || w->pWidget->isHidden())
            return FALSE;
    }
    return window != nullptr;
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    if (!IsLive(window))
        return FALSE;
    const BOOL wasDisabled = !window->pWidget->isEnabled();
    window->pWidget->setEnabled(enable != FALSE);
    enable ? window->dwStyle &= ~WS_DISABLED : window->dwStyle |= WS_DISABLED;
    return wasDisabled;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    // Sent as a message rather than set directly, so that an attached object's WindowProc sees the
    // change.
    return IsLive(window) ? static_cast<BOOL>(SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)))
                          : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int bufferLength)
{
    if (!IsLive(window) || bufferLength <= 0)
        return 0;
    return static_cast<int>(
        SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(bufferLength), reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? SetWindowTextW(control, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int bufferLength)
{
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) {
        // Leaves an empty string for callers that read the buffer without looking at the result.
        if (buffer != nullptr && bufferLength > 0)
            buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(control, buffer, bufferLength));
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? SendMessageW(control, message, wParam, lParam) : 0;
}

// Moves and resizes a window, in pixels; the z-order argument is ignored. A negative size is
// refused even with SWP_NOSIZE.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags)
{
    if (!IsLive(window) || cx < 0 || cy < 0)
        return FALSE;
    QWidget* widget = window->pWidget;
    // The screen window stays where the desktop put it: moving it is turning
    // or resizing the handheld's screen, never moving it.
    const bool move = (flags & SWP_NOMOVE) == 0 && window != g_screenWindow;
    const bool size = (flags & SWP_NOSIZE) == 0;
    if (move && size)
        widget->setGeometry(x, y, cx, cy);
    else if (move)
        widget->move(x, y);
    else if (size)
        widget->resize(cx, cy);
    // Makes WM_SIZE arrive before the call returns, also for a hidden window. Its handler may
    // destroy the window.
    NotifyClientSize(window);
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    if (!IsLive(window) || rect == nullptr)
        return FALSE;
    // The widget is the client area alone, so this rectangle has the client's size, without the
    // desktop's title bar and frame.
    const QPoint origin = window->pWidget->mapToGlobal(QPoint(0, 0));
    const QSize size = window->pWidget->size();
    *rect = RECT{origin.x(), origin.y(), origin.x() + size.width(), origin.y() + size.height()};
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect)
{
    if (!IsLive(window) || rect == nullptr)
        return FALSE;
    *rect = RECT{0, 0, window->pWidget->width(), window->pWidget->height()};
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point)
{
    if (!IsLive(window) || point == nullptr)
        return FALSE;
    const QPoint local = window->pWidget->mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT{local.x(), local.y()};
    return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point)
{
    if (!IsLive(window) || point == nullptr)
        return FALSE;
    const QPoint global = window->pWidget->mapToGlobal(QPoint(point->x, point->y));
    *point = POINT{global.x(), global.y()};
    return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    if (!IsLive(window))
        return FALSE;
    // The surface is out of date again, so the next paint event must send WM_PAINT instead of
    // merely copying it.
    window->bSurfaceFresh = false;
    if (erase)
        window->bEraseRequested = true;
    else
        window->bInvalidatedWithoutErase = true;
    // QRect takes its last pixel where RECT has the one behind it: a right edge of 10 becomes 9,
    // still 10 pixels wide.
    if (rect != nullptr)
        window->pWidget->update(QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)));
    else
        window->pWidget->update();
    return TRUE;
}

BOOL UpdateWindow(HWND window)
{
    if (!IsLive(window))
        return FALSE;
    // Paints now when something is invalid, as on the device; the widget
    // then only shows the surface.
    if (window->kind == WindowKind::Dialog && (window->bEraseRequested || window->bInvalidatedWithoutErase)) {
        // The invalid parts are not recorded, only that there are some, so the whole client area
        // is painted.
        const QSize size = ClientSize(window);
        if (!PaintClientArea(window, RECT{0, 0, size.width(), size.height()}))
            return TRUE;
        // Makes the paint event that follows copy the surface without sending WM_PAINT a second
        // time.
        window->bSurfaceFresh = true;
        window->pWidget->update();
    }
    return TRUE;
}

// Returns a device context that draws on the window's surface; paintEvent later copies it to the
// widget. EndPaint must delete the context.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    if (paint == nullptr)
        return nullptr;
    *paint = PAINTSTRUCT{};
    if (!IsLive(window))
        return nullptr;
    if (!window->bPainting) {
        // Painting outside a paint event covers the whole client area.
        const QSize size = ClientSize(window);
        window->paintRect = RECT{0, 0, size.width(), size.height()};
    }
    // Has to come before paintRect and bEraseRequested are read, because a new surface changes
    // both.
    EnsureSurface(window);
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return nullptr;
    if (window->hSurface != nullptr)
        SelectObject(dc, window->hSurface);
    paint->hdc = dc;
    paint->rcPaint = window->paintRect;
    if (window->bEraseRequested) {
        // Cleared before the message, so that a handler that calls BeginPaint itself does not
        // start another erase.
        window->bEraseRequested = false;
        // A handler that returns 0 has not erased, and fErase passes that task on to the painter.
        paint->fErase = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    }
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
    if (paint == nullptr || paint->hdc == nullptr)
        return FALSE;
    // Only the context goes; the surface stays with the window.
    DeleteDC(paint->hdc);
    return TRUE;
}

// Stores the result and hides the dialog but does not destroy it, so that RunModalLoop can still
// read nResult. Without a loop running, bEnded makes a later RunModalLoop return at once.
BOOL EndDialog(HWND dialog, int result)
{
    if (!IsLive(dialog) || dialog->kind != WindowKind::Dialog)
        return FALSE;
    dialog->nResult = result;
    dialog->bEnded = true;
    dialog->pWidget->hide();
    if (dialog->pModalLoop != nullptr)
        dialog->pModalLoop->quit();
    return TRUE;
}

// Deferred positioning.
struct HDWP__ {
    struct Move {
        HWND window;
        int x, y, cx, cy;
        UINT flags;
    };
    std::vector<Move> moves;
};

HDWP BeginDeferWindowPos(int numWindows)
{
    if (numWindows < 0)
        return nullptr;
    auto* batch = new HDWP__;
    // The number is only a hint for the memory; more windows may be added.
    batch->moves.reserve(static_cast<std::size_t>(numWindows));
    return batch;
}

HDWP DeferWindowPos(HDWP batch, HWND window, HWND, int x, int y, int cx, int cy, UINT flags)
{
    constexpr UINT kKnownFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    if (batch == nullptr || !IsLive(window) || (flags & ~kKnownFlags) != 0)
        return nullptr;
    // Negative sizes become 0 here, since SetWindowPos would refuse them.
    batch->moves.push_back({window, x, y, std::max(0, cx), std::max(0, cy), flags});
    return batch;
}

BOOL EndDeferWindowPos(HDWP batch)
{
    if (batch == nullptr)
        return FALSE;
    BOOL applied = TRUE;
    // Applied in the order added, and one failure does not stop the rest. Each window is checked
    // again, because it may have been destroyed since it was added, even by a WM_SIZE handler of
    // an earlier move.
    for (const HDWP__::Move& move : batch->moves)
        if (!IsLive(move.window) || !SetWindowPos(move.window, nullptr, move.x, move.y, move.cx, move.cy, move.flags))
            applied = FALSE;
    delete batch;
    return applied;
}

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    // Multiplied in 64 bits, where the product of two ints cannot overflow.
    const long long product = static_cast<long long>(number) * numerator;
    long long quotient = product / denominator;
    // Doubling the remainder compares it with half the denominator. 14 / 4 is 3 remainder 2, and 2
    // * 2 >= 4 makes it 4; -14 / 4 likewise becomes -4.
    const long long remainder = product % denominator;
    // Rounded half away from zero.
    if (2 * (remainder < 0 ? -remainder : remainder) >=
        (denominator < 0 ? -static_cast<long long>(denominator) : denominator))
        quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
    // A result that does not fit gives -1, the same as division by 0, so a caller cannot tell
    // either from a true -1.
    if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(quotient);
}

// Converts dialog units to pixels in place: four horizontal units make one base width and eight
// vertical units one base height. At 6 x 13 the point (4, 8) becomes (6, 13).
BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    if (!IsLive(dialog) || dialog->kind != WindowKind::Dialog || rect == nullptr)
        return FALSE;
    rect->left = MulDiv(rect->left, dialog->nBaseUnitX, 4);
    rect->right = MulDiv(rect->right, dialog->nBaseUnitX, 4);
    rect->top = MulDiv(rect->top, dialog->nBaseUnitY, 8);
    rect->bottom = MulDiv(rect->bottom, dialog->nBaseUnitY, 8);
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    QFont font(QStringLiteral("MS Shell Dlg"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    int unitX = 0, unitY = 0;
    BaseUnits(font, unitX, unitY);
    // The width is in the low word and the height in the high one, as Screen() takes them apart.
    return static_cast<LONG>(MAKELPARAM(static_cast<WORD>(unitX), static_cast<WORD>(unitY)));
}

int GetSystemMetrics(int index)
{
    // The screen sizes come from Screen() and so follow the screen window; the icon sizes are
    // fixed. An index not listed gives 0.
    switch (index) {
    case SM_CXSCREEN: return Screen().width();
    case SM_CYSCREEN: return Screen().height();
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
    }
}
