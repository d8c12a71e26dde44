#include "platform/framework/afxdlgs.h"

#include "platform/window/window.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

QString ToQString(const CString& text)
{
    return QString::fromStdU16String(text.Text());
}

CString FromQString(const QString& text)
{
    return CString(text.toStdU16String());
}

// "Description|patterns|...||": the parts between the bars, pair by pair.
// A description without its patterns is no filter.
std::vector<CFileDialog::Filter> ParseFilter(LPCWSTR lpszFilter)
{
    std::vector<CFileDialog::Filter> filters;
    if (lpszFilter == nullptr)
        return filters;
    std::vector<std::u16string> parts;
    std::u16string part;
    for (const char16_t* p = lpszFilter; *p != u'\0'; ++p) {
        if (*p == u'|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += *p;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    // The list ends at the first empty description ("||").
    for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2)
        filters.push_back({CString(parts[i]), CString(parts[i + 1])});
    return filters;
}

// The filter as Qt writes one: "description (pattern pattern)". The
// patterns are the platform's, where "*.*" means every file, also those
// without a dot.
QString QtNameFilter(const CFileDialog::Filter& filter)
{
    QStringList patterns;
    for (const QString& pattern : ToQString(filter.strPatterns).split(u';', Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        if (!trimmed.isEmpty())
            patterns << (trimmed == u"*.*" ? QStringLiteral("*") : trimmed);
    }
    if (patterns.isEmpty())
        patterns << QStringLiteral("*");
    return ToQString(filter.strDescription) + QStringLiteral(" (") + patterns.join(u' ') + QLatin1Char(')');
}

bool HasWildcards(const CString& name)
{
    return name.Text().find_first_of(u"*?") != std::u16string::npos;
}

QWidget* OwnerWidget(HWND hwndOwner)
{
    if (QWidget* owner = platform::WidgetOf(hwndOwner))
        return owner;
    if (CWnd* pMain = AfxGetMainWnd())
        if (QWidget* main = platform::WidgetOf(pMain->m_hWnd))
            return main;
    return QApplication::activeWindow();
}

} // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt, LPCWSTR lpszFileName, DWORD dwFlags,
                         LPCWSTR lpszFilter, CWnd* pParentWnd, DWORD dwSize)
    : m_bOpenFileDialog(bOpenFileDialog), m_strDefExt(lpszDefExt), m_strFileName(lpszFileName),
      m_filters(ParseFilter(lpszFilter))
{
    // The size only tells the device which form of the structure it gets.
    m_ofn.lStructSize = dwSize != 0 ? dwSize : static_cast<DWORD>(sizeof(OPENFILENAME));
    m_ofn.hwndOwner = pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr;
    m_ofn.Flags = dwFlags;
}

INT_PTR CFileDialog::DoModal()
{
    QFileDialog dialog(OwnerWidget(m_ofn.hwndOwner));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The description says what the patterns are; Qt would show them twice.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (m_ofn.lpstrTitle != nullptr)
        dialog.setWindowTitle(QString::fromUtf16(m_ofn.lpstrTitle));
    if (m_bOpenFileDialog) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode((m_ofn.Flags & OFN_FILEMUSTEXIST) != 0 ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, (m_ofn.Flags & OFN_OVERWRITEPROMPT) == 0);
    }
    dialog.setDirectory(m_ofn.lpstrInitialDir != nullptr ? QString::fromUtf16(m_ofn.lpstrInitialDir)
                                                         : QDir::currentPath());

    QStringList nameFilters;
    for (const Filter& filter : m_filters)
        nameFilters << QtNameFilter(filter);
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        // An index past the list chooses the first filter, as 0 does.
        const qsizetype index = m_ofn.nFilterIndex > 0 ? static_cast<qsizetype>(m_ofn.nFilterIndex) - 1 : 0;
        dialog.selectNameFilter(nameFilters.at(index < nameFilters.size() ? index : 0));
    }
    // A name typed without an extension gets the default one.
    if (!m_strDefExt.IsEmpty())
        dialog.setDefaultSuffix(ToQString(m_strDefExt));
    if (!m_strFileName.IsEmpty() && !HasWildcards(m_strFileName))
        dialog.selectFile(ToQString(m_strFileName));

    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return IDCANCEL;
    m_strPathName = FromQString(QFileInfo(files.first()).absoluteFilePath());
    // Qt names the chosen filter as it shows it, by its description alone.
    const QString chosen = dialog.selectedNameFilter();
    for (qsizetype i = 0; i < nameFilters.size(); ++i) {
        if (nameFilters[i] == chosen || nameFilters[i].startsWith(chosen + QStringLiteral(" ("))) {
            m_ofn.nFilterIndex = static_cast<DWORD>(i + 1);
            break;
        }
    }
    return IDOK;
}

CString CFileDialog::GetFileName() const
{
    return FromQString(QFileInfo(ToQString(m_strPathName)).fileName());
}

namespace {

struct MessageBoxButton {
    QMessageBox::StandardButton button;
    int nResult;
};

std::vector<MessageBoxButton> ButtonsOfType(UINT nType)
{
    switch (nType & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOfType(UINT nType)
{
    switch (nType & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

QString ApplicationName()
{
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pszAppName != nullptr)
        return QString::fromUtf16(app->m_pszAppName);
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

} // namespace

int AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT)
{
    if ((nType & MB_ICONMASK) == 0) {
        const UINT buttons = nType & MB_TYPEMASK;
        nType |= (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) ? MB_ICONQUESTION : MB_ICONEXCLAMATION;
    }
    const std::vector<MessageBoxButton> buttons = ButtonsOfType(nType);
    QMessageBox::StandardButtons standardButtons;
    for (const MessageBoxButton& b : buttons)
        standardButtons |= b.button;

    QMessageBox box(IconOfType(nType), ApplicationName(),
                    lpszText != nullptr ? QString::fromUtf16(lpszText) : QString(), standardButtons,
                    OwnerWidget(nullptr));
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
