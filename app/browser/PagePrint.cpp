/*
 * Prints the main pane and saves it as a PDF. print() runs Qt's print dialog and hands an accepted
 * printer to the engine, which prints asynchronously until printFinished. saveAsPdf() asks for a
 * path, requests PDF bytes from the engine and writes them in writePdf. m_printer and m_savingPdf
 * each mark a job in progress: they block a second job and disable the matching item, which
 * menuItems builds afresh for every showing of the menu's Output group.
 */
#include "PagePrint.h"

#include "BrowserPane.h"
#include "Logging.h"
#include "Messages.h"
#include "PageKeys.h"
#include "PageMenu.h"

#include <AtomicFile.h>
#include <ProgramFolder.h>
#include <SafeFileName.h>

#include <QAction>
#include <QMenu>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

namespace lorvik {

namespace {

const QString PrintText = QStringLiteral("打印…");
const QString SavePdfText = QStringLiteral("另存为 PDF…");
const QString PrintFailedText = QStringLiteral("网页没有打印出来。");
const QString PdfFailedText = QStringLiteral("PDF 文件没有保存：\n%1\n\n原因：%2");
const QString PdfEmptyReason = QStringLiteral("网页无法转换为 PDF");
const QString UntitledName = QStringLiteral("网页");

const PageKeyRow PrintKey{"keyPrint", "打印…", {QKeySequence(Qt::CTRL | Qt::Key_P)}};

} // namespace

QString pdfNameForTitle(const QString &title)
{
    return safeFileName(title, UntitledName, QStringLiteral(".pdf"));
}

PagePrint::PagePrint(BrowserPane *page, QWidget *window, PageKeys *keys, PageMenu *menu)
    : QObject(page), m_page(page), m_window(window)
{
    // The returned action is kept so the menu can offer the very action the shortcut triggers.
    m_printKey = keys->add(PrintKey, this, [this] { print(); });
    menu->addItems(PageMenu::Group::Output, this, [this](QMenu *shown) { return menuItems(shown); });
    connect(m_page, &QWebEngineView::printFinished, this, &PagePrint::handlePrintFinished);
}

PagePrint::~PagePrint() = default;

QString PagePrint::startFolder()
{
    return existingStandardFolder(QStandardPaths::DocumentsLocation);
}

QList<QAction *> PagePrint::menuItems(QMenu *shown)
{
    auto *save = new QAction(SavePdfText, shown);
    save->setObjectName(QStringLiteral("savePdf"));
    save->setEnabled(!m_savingPdf);
    connect(save, &QAction::triggered, this, &PagePrint::saveAsPdf);
    m_printKey->setText(PrintText);
    // Disabled while m_printer is set, since print() refuses a second job then.
    m_printKey->setEnabled(!m_printer);
    return {m_printKey, save};
}

void PagePrint::print()
{
    if (m_printer)
        return; // one print at a time: the engine prints asynchronously into the printer
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), m_window);
    // A cancelled dialog leaves m_printer null, and the local printer is freed on return.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Held until printFinished, because the engine keeps writing into this printer after print()
    // returns.
    m_printer = std::move(printer);
    m_page->print(m_printer.get());
}

void PagePrint::handlePrintFinished(bool ok)
{
    // Cleared before reporting, so a failed print does not block the next one.
    m_printer.reset();
    if (!ok) {
        qCWarning(lcBrowser) << "printing failed:" << m_page->url().toString();
        tellFailure(m_window, PrintFailedText);
    }
}

void PagePrint::saveAsPdf()
{
    if (m_savingPdf)
        return;
    const QString path = chooseSaveName(m_window, QDir(startFolder()).filePath(pdfNameForTitle(m_page->title())));
    // An empty path means no name was chosen; m_savingPdf stays false.
    if (path.isEmpty())
        return;
    m_savingPdf = true;
    // The engine answers later; the QPointer drops the answer if this object is gone by then.
    QPointer<PagePrint> self(this);
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                             QPageLayout::Millimeter);
    m_page->printToPdf(
        [self, path](const QByteArray &pdf) {
            if (self)
                self->writePdf(path, pdf);
        },
        layout);
}

void PagePrint::writePdf(const QString &path, const QByteArray &pdf)
{
    // Cleared on every outcome, so the save item is enabled again even after a failure.
    m_savingPdf = false;
    const QString shown = QDir::toNativeSeparators(path);
    if (pdf.isEmpty()) {
        qCWarning(lcBrowser) << "the page gave no PDF:" << m_page->url().toString();
        tellFailure(m_window, PdfFailedText.arg(shown, PdfEmptyReason));
        return;
    }
    // reason() goes to the log, while readerReason() is the text the user sees in the box.
    const WriteResult written = writeFileAtomically(path, pdf);
    if (!written) {
        qCWarning(lcBrowser) << "PDF not saved:" << path << written.reason();
        tellFailure(m_window, PdfFailedText.arg(shown, written.readerReason()));
        return;
    }
    Q_EMIT pdfSaved(path);
}

} // namespace lorvik
