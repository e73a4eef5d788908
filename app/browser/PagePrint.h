#pragma once

#include <QObject>

#include <memory>

class QAction;
class QMenu;
class QPrinter;
class QWidget;

namespace lorvik {

class BrowserPane;
class PageKeys;
class PageMenu;

// Printing the main pane's page and keeping it as a PDF. Ctrl+P and "打印…" in the page's menu open
// Qt's print dialog and print the page as the pane shows it (the reader view prints as a clean
// article). "另存为 PDF…" asks for a name in the program's save dialog, starting in the documents
// folder with the page's title as the name, and writes the PDF in one step: a failed write leaves
// nothing under the name (and an older file there whole) and says why in a "提示" box.
class PagePrint : public QObject
{
    Q_OBJECT

public:
    PagePrint(BrowserPane *page, QWidget *window, PageKeys *keys, PageMenu *menu);
    ~PagePrint() override;

    void print();
    void saveAsPdf();

    // The folder the PDF's save dialog starts in: the documents folder, else the home folder.
    static QString startFolder();

Q_SIGNALS:
    // A PDF was written under this name.
    void pdfSaved(const QString &path);

private:
    QList<QAction *> menuItems(QMenu *shown);
    void handlePrintFinished(bool ok);
    void writePdf(const QString &path, const QByteArray &pdf);

    BrowserPane *m_page;
    QWidget *m_window;
    QAction *m_printKey = nullptr;
    std::unique_ptr<QPrinter> m_printer; // while a print runs
    bool m_savingPdf = false;
};

// The name a page's PDF is offered under: its title as a file name (no folders, no control
// characters, not too long), ".pdf" after it; "网页.pdf" for a page without a usable title.
QString pdfNameForTitle(const QString &title);

} // namespace lorvik
