// The common dialogs on Qt's widget dialogs: the file dialogs and the
// message box.
#include "platform/window/commdlg.h"
#include "platform/window/widgets.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>
#include <vector>

namespace {

QWidget* OwnerWidget(HWND owner)
{
    if (QWidget* widget = platform::WidgetOf(owner))
        return widget;
    return QApplication::activeWindow();
}

// The filter list as Qt writes it: "description (pattern pattern)" for each
// pair. The patterns are the platform's, where "*.*" means every file, also
// those without a dot. A description without its patterns is no filter.
QStringList QtNameFilters(LPCWSTR list)
{
    QStringList filters;
    for (const WCHAR* p = list; p != nullptr && *p != 0;) {
        const QString description = QString::fromUtf16(p);
        p += description.size() + 1;
        if (*p == 0)
            break;
        const QString patternList = QString::fromUtf16(p);
        p += patternList.size() + 1;
        QStringList patterns;
        for (const QString& pattern : patternList.split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            if (!trimmed.isEmpty())
                patterns << (trimmed == u"*.*" ? QStringLiteral("*") : trimmed);
        }
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        filters << description + QStringLiteral(" (") + patterns.join(u' ') + QLatin1Char(')');
    }
    return filters;
}

BOOL RunFileDialog(OPENFILENAME* ofn, bool open)
{
    if (ofn == nullptr || ofn->lpstrFile == nullptr || ofn->nMaxFile == 0)
        return FALSE;
    QFileDialog dialog(OwnerWidget(ofn->hwndOwner));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The description says what the patterns are; Qt would show them twice.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (ofn->lpstrTitle != nullptr)
        dialog.setWindowTitle(QString::fromUtf16(ofn->lpstrTitle));
    if (open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode((ofn->Flags & OFN_FILEMUSTEXIST) != 0 ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, (ofn->Flags & OFN_OVERWRITEPROMPT) == 0);
    }
    dialog.setDirectory(ofn->lpstrInitialDir != nullptr ? QString::fromUtf16(ofn->lpstrInitialDir)
                                                        : QDir::currentPath());

    const QStringList nameFilters = QtNameFilters(ofn->lpstrFilter);
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        // An index past the list chooses the first filter, as 0 does.
        const qsizetype index = ofn->nFilterIndex > 0 ? static_cast<qsizetype>(ofn->nFilterIndex) - 1 : 0;
        dialog.selectNameFilter(nameFilters.at(index < nameFilters.size() ? index : 0));
    }
    // A name typed without an extension gets the default one.
    if (ofn->lpstrDefExt != nullptr && *ofn->lpstrDefExt != 0)
        dialog.setDefaultSuffix(QString::fromUtf16(ofn->lpstrDefExt));
    const QString initialName = QString::fromUtf16(ofn->lpstrFile);
    if (!initialName.isEmpty() && !initialName.contains(u'*') && !initialName.contains(u'?'))
        dialog.selectFile(initialName);

    if (dialog.exec() != QDialog::Accepted)
        return FALSE;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return FALSE;
    const std::u16string path = QFileInfo(files.first()).absoluteFilePath().toStdU16String();
    if (path.size() >= ofn->nMaxFile)
        return FALSE;
    std::copy_n(path.c_str(), path.size() + 1, ofn->lpstrFile);
    // Qt names the chosen filter as it shows it, by its description alone.
    const QString chosen = dialog.selectedNameFilter();
    for (qsizetype i = 0; i < nameFilters.size(); ++i) {
        if (nameFilters[i] == chosen || nameFilters[i].startsWith(chosen + QStringLiteral(" ("))) {
            ofn->nFilterIndex = static_cast<DWORD>(i + 1);
            break;
        }
    }
    return TRUE;
}

struct MessageBoxButton {
    QMessageBox::StandardButton button;
    int nResult;
};

std::vector<MessageBoxButton> ButtonsOfType(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOfType(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

BOOL GetOpenFileNameW(OPENFILENAME* ofn)
{
    return RunFileDialog(ofn, true);
}

BOOL GetSaveFileNameW(OPENFILENAME* ofn)
{
    return RunFileDialog(ofn, false);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    const std::vector<MessageBoxButton> buttons = ButtonsOfType(type);
    QMessageBox::StandardButtons standardButtons;
    for (const MessageBoxButton& b : buttons)
        standardButtons |= b.button;

    QMessageBox box(IconOfType(type), caption != nullptr ? QString::fromUtf16(caption) : QString(),
                    text != nullptr ? QString::fromUtf16(text) : QString(), standardButtons, OwnerWidget(owner));
    // The text is shown as it stands, tabs and all, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(buttons.front().button);
    box.exec();

    const auto pressed = box.standardButton(box.clickedButton());
    for (const MessageBoxButton& b : buttons)
        if (b.button == pressed)
            return b.nResult;
    // Closed without a button: as the box's cancel, or its only button.
    for (const MessageBoxButton& b : buttons)
        if (b.nResult == IDCANCEL)
            return IDCANCEL;
    return buttons.size() == 1 ? buttons.front().nResult : IDCANCEL;
}
