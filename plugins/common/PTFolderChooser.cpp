/*
 * Runs a window-modal folder dialog without blocking and turns its outcome into one call of the
 * caller's callback.
 */
#include "PTFolderChooser.h"

#include <QFileDialog>
#include <QFileInfo>

void PTFolderChooser::open(QWidget* window, const QString& startFolder, DidEnd didEnd)
{
    auto* panel = new QFileDialog(window);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    panel->setWindowModality(Qt::WindowModal);
    if (QFileInfo(startFolder).isDir())
        panel->setDirectory(startFolder);
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, didEnd = std::move(didEnd)](int result) {
        const QStringList chosen = panel->selectedFiles();
        // The finished signal comes on cancel too, so the callback hears of either outcome; an
        // accepted dialog with nothing selected counts as cancelled.
        const bool accepted = result == QDialog::Accepted && !chosen.isEmpty();
        if (didEnd)
            didEnd(accepted ? 1 : 0, accepted ? chosen.first() : QString());
    });
    panel->open();
}
