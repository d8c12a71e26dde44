// Drives a modal Qt dialog from inside its own loop: the test arms a timer,
// then makes the call that runs the dialog; the timer finds the dialog among
// the top-level widgets and hands it to the test's code, which must end it.
#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

template <class Dialog> Dialog* FindShownDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<Dialog*>(widget); dialog != nullptr && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Looks again every few milliseconds until the dialog shows (a real X
// server under load may take a while to map it); a dialog that never shows
// fails the test rather than hanging it, since the call that should have
// shown it has then returned already.
template <class Dialog> void WhenDialogShows(std::function<void(Dialog*)> handle, int nTries = 500, int nWait = 0)
{
    QTimer::singleShot(nWait, [handle = std::move(handle), nTries]() mutable {
        if (Dialog* dialog = FindShownDialog<Dialog>()) {
            handle(dialog);
            return;
        }
        if (nTries > 0)
            WhenDialogShows<Dialog>(std::move(handle), nTries - 1, 10);
        else
            ADD_FAILURE() << "no dialog showed";
    });
}

// Types a name into the file dialog's name box and presses its Open button,
// as a user does. When that cannot be done the dialog is cancelled, so that
// the test goes on and fails instead of waiting.
inline void TypeFileNameAndAccept(QFileDialog* dialog, const QString& name)
{
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* open = buttons != nullptr
                            ? buttons->button(dialog->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                                              : QDialogButtonBox::Save)
                            : nullptr;
    if (edit == nullptr || open == nullptr) {
        ADD_FAILURE() << "the file dialog has no name box or no Open button";
        dialog->reject();
        return;
    }
    edit->setText(name);
    if (!open->isEnabled()) {
        ADD_FAILURE() << "the Open button is disabled for " << name.toStdString();
        dialog->reject();
        return;
    }
    open->click();
}
