/*
 * Connects UserInteraction to Qt's widgets by registering three handlers, for the beep, alerts and
 * file panels. The alert and panel handlers block until the person answers, then return a button
 * index or a path.
 */
#include "PlatformWidgets.h"

#include "UserInteraction.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

void installPlatformWidgets()
{
    UserInteraction::setBeepHandler([] { QApplication::beep(); });
    UserInteraction::setAlertHandler([](const AlertRequest &r) {
        QMessageBox box(r.critical ? QMessageBox::Critical : QMessageBox::Warning, r.title, r.message,
                        QMessageBox::NoButton, QApplication::activeWindow());
        const QStringList buttons = r.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : r.buttons;
        QList<QAbstractButton *> made;
        for (int i = 0; i < buttons.size(); ++i) {
            // The role may change where the platform draws a button, so the answer is looked up in
            // made, which keeps the order of the request.
            auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
            made << box.addButton(buttons.at(i), role);
        }
        box.setDefaultButton(qobject_cast<QPushButton *>(made.first()));
        box.exec();
        const int index = made.indexOf(box.clickedButton());
        // Without a clicked button indexOf gives -1 and the last button counts as the answer: with
        // three buttons, -1 becomes 2.
        return index < 0 ? static_cast<int>(buttons.size()) - 1 : index;
    });
    UserInteraction::setFilePanelHandler([](const FilePanelRequest &r) {
        QString filter;
        // The extensions jpg and png give "*.jpg *.png"; with none the filter stays empty and all
        // files are shown.
        if (!r.extensions.isEmpty()) {
            QStringList globs;
            for (const QString &e : r.extensions)
                globs << QStringLiteral("*.") + e;
            filter = globs.join(QLatin1Char(' '));
        }
        QWidget *parent = QApplication::activeWindow();
        switch (r.kind) {
        case FilePanelRequest::Kind::Open: {
            QFileDialog dialog(parent, r.title, r.directory, filter);
            dialog.setFileMode(QFileDialog::ExistingFile);
            if (!r.prompt.isEmpty())
                dialog.setLabelText(QFileDialog::Accept, r.prompt);
            // A dismissed panel answers an empty string, as the two static dialogs below do.
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return QString();
            return dialog.selectedFiles().constFirst();
        }
        // The slash is added only after a real directory; with an empty one, "a.txt" would turn
        // into "/a.txt" in the file system's root.
        case FilePanelRequest::Kind::Save:
            return QFileDialog::getSaveFileName(parent, r.title,
                                                r.directory.isEmpty() ? r.fileName : r.directory + QLatin1Char('/') + r.fileName,
                                                filter);
        case FilePanelRequest::Kind::ChooseFolder:
            return QFileDialog::getExistingDirectory(parent, r.title, r.directory);
        }
        // A kind without a case above is answered like a dismissed panel.
        return QString();
    });
}
