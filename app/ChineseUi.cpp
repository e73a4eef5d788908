/*
 * Sets the program's default locale to Chinese (China), installs Qt's own Chinese translations
 * where they are found, and maps the 宋体 family to fonts found on other systems.
 */
#include "ChineseUi.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyle>
#include <QTranslator>

namespace lorvik {

void installChineseUi(QApplication &app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *catalog : {"qtbase", "qtwebengine"}) {
        auto *translator = new QTranslator(&app);
        // A catalog absent from the translations folder is skipped, and its translator is deleted
        // rather than left behind.
        if (translator->load(chinese, QString::fromLatin1(catalog), QStringLiteral("_"), folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
    // Text that asks for 宋体 falls back to these families in turn when it is absent.
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                                QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC")});
}

bool InitControls()
{
    // Qt draws the standard controls in the platform's style by itself; make sure one was found.
    return QApplication::style() != nullptr;
}

} // namespace lorvik
