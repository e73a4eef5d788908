#include "frmMain.h"

#include "Messages.h"

#include "Favourites.h"
#include "gethttp.h"

#include <CodePage936.h>
#include <modMain.h>

#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace lorvik {

namespace {

const QString DeleteOneQuestion = QStringLiteral("你确定要删除(%1)吗?");
const QString DeleteAllQuestion = QStringLiteral("你确定要删除全部收藏吗?");

enum FavMenuItem : qint16 { DeleteOne = 1, DeleteAll = 2 };

bool askYesNo(QWidget *parent, const QString &question)
{
    QMessageBox box(QMessageBox::NoIcon, MessageTitle, question, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

void frmMain::loadFavouritesStage()
{
    lstSC->addItems(readFavourites(modMain::ConfigPath));
}

void frmMain::viewChoiceStage()
{
    if (readCatalogView(modMain::ConfigPath)) {
        opt[0]->setChecked(true);
        return;
    }
    opt[1]->setChecked(true);
    if (lstSC->count() > 0)
        lstSC->setCurrentRow(0);
}

void frmMain::handleOptClick(int index)
{
    TVList->setVisible(index == 0);
    lstSC->setVisible(index != 0);
}

QListWidgetItem *frmMain::selectedFavourite() const
{
    const QList<QListWidgetItem *> selected = lstSC->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void frmMain::handleFavClick()
{
    const QListWidgetItem *item = selectedFavourite();
    if (!item)
        return;
    const QString entry = item->text();
    if (const auto index = favouriteIndex(entry))
        wb->Navigate(fromCp936(gethttp(*index, modMain::CatalogPath, m_keyTable)));
    if (!entry.isEmpty())
        labcap->setText(favouriteName(entry));
}

void frmMain::handleFavMouseUp(Qt::MouseButton button, const QPoint &pos)
{
    if (button == Qt::LeftButton) {
        // A click on the item that was already selected opens it again; a click that moved the
        // selection has opened the new item already.
        const QListWidgetItem *item = lstSC->itemAt(pos);
        if (item && item == selectedFavourite() && lstSC->row(item) == m_favRowAtPress)
            handleFavClick();
        return;
    }
    if (button != Qt::RightButton)
        return;
    switch (ShowFavMenu()) {
    case DeleteOne:
        // Acts on the selected item, which a right click does not move.
        if (QListWidgetItem *item = selectedFavourite()) {
            if (askYesNo(this, DeleteOneQuestion.arg(favouriteName(item->text())))) {
                // Removing an item selects nothing in its place, and opens nothing.
                const QSignalBlocker quiet(lstSC);
                delete lstSC->takeItem(lstSC->row(item));
                lstSC->setCurrentRow(-1);
            }
        }
        break;
    case DeleteAll:
        if (askYesNo(this, DeleteAllQuestion))
            lstSC->clear();
        break;
    default:
        break;
    }
}

void frmMain::WriteSet()
{
    Settings settings;
    for (int k = 0; k < lstSC->count(); ++k)
        settings.favourites.append(lstSC->item(k)->text());
    settings.catalogView = opt[0]->isChecked();
    // One atomic replacement of config.ini; when it fails the old file stays whole.
    writeProfileStrings(modMain::ConfigPath, settingsWrites(settings));
}

} // namespace lorvik

namespace lorvik {

void frmMain::endSession()
{
    // The session ends or the process is asked to terminate: save as a confirmed close would,
    // without asking.
    if (m_closing)
        return;
    m_closing = true;
    finishRun();
    hide();
    Q_EMIT unloaded();
}

} // namespace lorvik
