// The controls a template names, their widgets and messages, and the
// system's default handling of every window's messages.
#include "platform/window/dialogtemplate.h"
#include "platform/window/images_p.h"
#include "platform/window/window_p.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>

using platform::IsLive;
using platform::ShowText;
using platform::ToQString;

namespace {

// The type decides how the handle is cast, so it must be the one the image was stored with: an
// icon comes back at the system's icon size, anything else is read as a bitmap.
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

// Redraws a label from the image held in its window record. Without an image the label is emptied;
// a widget that is not a label is left alone, so CreateControl can call this for any control with
// a numbered title.
void ShowStaticImage(HWND control)
{
    if (auto* label = qobject_cast<QLabel*>(control->pWidget)) {
        if (control->hImage != nullptr)
            label->setPixmap(PixmapOf(control->hImage, control->nImageType));
        else
            label->clear();
    }
}

// The new widget belongs to its Qt parent. Only the dialog kind gives null; KindOfClass never
// returns that kind, and CreateControl relies on this by using the widget unchecked.
QWidget* MakeControlWidget(WindowKind kind, DWORD style, QWidget* parent)
{
    switch (kind) {
    case WindowKind::Button: {
        const DWORD type = style & BS_TYPEMASK;
        // The plain and the automatic type give the same widget, which changes its own check mark
        // when clicked.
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
        label->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
        return label;
    }
    case WindowKind::ListBox: return new QListWidget(parent);
    case WindowKind::ComboBox: return new QComboBox(parent);
    case WindowKind::ScrollBar: return new QScrollBar(parent);
    case WindowKind::Dialog: break;
    }
    return nullptr;
}

// Handle and type are stored together before the redraw, because PixmapOf casts the handle by the
// stored type.
void SetStaticImage(HWND control, WPARAM type, HANDLE image)
{
    control->hImage = image;
    control->nImageType = type;
    ShowStaticImage(control);
}

// The widget is looked at before the message: a list message sent to a combo box, or the reverse,
// ends in 0, as does one sent to another kind of control.
LRESULT ListOrComboMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (auto* list = qobject_cast<QListWidget*>(window->pWidget)) {
        switch (message) {
        case LB_ADDSTRING:
            list->addItem(lParam != 0 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(lParam)) : QString());
            return list->count() - 1;
        case LB_GETCOUNT: return list->count();
        case LB_GETCURSEL: {
            const int row = list->currentRow();
            // Qt can keep a current row that is not selected, so both are asked: row 2 with its
            // selection taken away gives LB_ERR.
            return (row >= 0 && list->item(row)->isSelected()) ? row : LB_ERR;
        }
        case LB_SETCURSEL: {
            // The index travels as an unsigned value; the signed cast turns a passed -1 back into
            // -1, which takes the clearing branch below.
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
            // On an empty box the current index is -1; addItem moves it to 0 and the next line
            // puts -1 back.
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

namespace platform {

// Copies strText to whatever the widget can show. It has to be called after a change to strText,
// as WM_SETTEXT and CreateControl do, or the screen keeps the old text. Push buttons, check boxes
// and radio buttons share the QAbstractButton branch.
void ShowText(HWND window)
{
    const QString text = ToQString(window->strText);
    if (window->kind == WindowKind::Dialog)
        window->pWidget->setWindowTitle(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(window->pWidget))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(window->pWidget)) {
        // Setting text on a QLabel removes its pixmap, so a picture control keeps its text in
        // strText without showing it.
        const DWORD type = window->dwStyle & SS_TYPEMASK;
        if (type != SS_ICON && type != SS_BITMAP)
            label->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(window->pWidget))
        edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(window->pWidget); combo != nullptr && combo->isEditable())
        combo->setEditText(text);
}

// Names match in any case, so BUTTON and Button give the same kind. The returned kind counts only
// when known comes back true.
WindowKind KindOfClass(const TemplateName& name, bool& known)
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
    // Static only fills the return value here; CreateDialogFromTemplate sees known as false and
    // gives up the whole template.
    known = false;
    return WindowKind::Static;
}

// The dialog's base units and density must already be set, since MapDialogRect reads them for the
// control's place.
HWND CreateControl(HWND dialog, const DialogItemRecord& item, WindowKind kind)
{
    QWidget* widget = MakeControlWidget(kind, item.dwStyle, dialog->pWidget);
    auto* control = new HWND__(widget, kind);
    control->nId = item.nId;
    control->dwStyle = item.dwStyle | WS_CHILD;
    control->dwExStyle = item.dwExStyle;
    // Only widgets derived from QFrame can take this border, here labels and list boxes.
    if (auto* frame = qobject_cast<QFrame*>(widget); frame != nullptr && (item.dwExStyle & WS_EX_CLIENTEDGE) != 0)
        frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Strong focus also marks the tab stops: CreateDialogFromTemplate looks for it when it picks
    // the first control to focus.
    widget->setFocusPolicy((item.dwStyle & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
    widget->setEnabled((item.dwStyle & WS_DISABLED) == 0);

    // The far edges are added up in dialog units and converted as edges, so neighbours that share
    // an edge still share it in pixels. With x 10, cx 50 and 1.5 pixels per unit, the edges 10 and
    // 60 become 15 and 90, a width of 75.
    RECT rect{item.x, item.y, item.x + item.cx, item.y + item.cy};
    MapDialogRect(dialog, &rect);
    widget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);

    // A numbered title names a picture in the dialog's module. Only icon and bitmap statics load
    // it; other controls with such a title keep an empty strText.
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
        // Naming the button as context ends the connection when the button is destroyed. The id is
        // read at the click, not at creation, and the parent is checked because it may be gone by
        // then.
        QObject::connect(button, &QAbstractButton::clicked, button, [control] {
            HWND parent = GetParent(control);
            if (IsLive(parent))
                SendMessageW(parent, WM_COMMAND, MAKEWPARAM(control->nId, BN_CLICKED),
                             reinterpret_cast<LPARAM>(control));
        });
    }
    // Hiding has to be explicit: Qt shows a child along with its parent unless the child was
    // hidden itself.
    widget->setVisible((item.dwStyle & WS_VISIBLE) != 0);
    return control;
}

} // namespace platform

// Text, icons and static images are answered from the window record, while list and combo messages
// ask the Qt widget. A window that is no longer live gets 0 for every message.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsLive(window))
        return 0;
    switch (message) {
    case WM_SETTEXT:
        window->strText = lParam != 0 ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
        ShowText(window);
        return TRUE;
    // Counted in UTF-16 units without the closing zero, so a buffer for WM_GETTEXT needs one more.
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(window->strText.size());
    case WM_GETTEXT: {
        const auto capacity = static_cast<std::size_t>(wParam);
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (buffer == nullptr || capacity == 0)
            return 0;
        // Room for the zero is kept back: a capacity of 4 and the text Hello copy Hel and return
        // 3. The test above matters, as a capacity of 0 would wrap round to a huge number here.
        const std::size_t n = std::min(capacity - 1, window->strText.size());
        std::copy_n(window->strText.data(), n, buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_SETICON: {
        if (window->kind != WindowKind::Dialog)
            return 0;
        // A reference, so that one assignment below updates whichever icon was meant; any value
        // but ICON_BIG means the small one.
        HICON& slot = wParam == ICON_BIG ? window->hBigIcon : window->hSmallIcon;
        HICON previous = slot;
        slot = reinterpret_cast<HICON>(lParam);
        // The big icon wins when both are set; taking it away brings the small one back. The
        // replaced handle goes to the sender and is not freed here.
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
        // An old image of the other type is not reported, so the sender never takes a bitmap
        // handle for an icon or the reverse.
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
        // Closing destroys nothing here; it becomes the command of the OK or the cancel button,
        // and the dialog's own procedure decides whether to end. The zero lParam shows that no
        // control sent it.
        if (window->kind == WindowKind::Dialog)
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(window->bCaptionOk ? IDOK : IDCANCEL, BN_CLICKED), 0);
        return 0;
    // The device context comes in wParam, and the fill covers only paintRect, which must be set
    // before this message.
    case WM_ERASEBKGND: {
        // The handheld's dialogs are white.
        FillRect(reinterpret_cast<HDC>(wParam), &window->paintRect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        return TRUE;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    default: return 0;
    }
}
