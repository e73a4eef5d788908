/*
 * Puts the whole interface into Simplified Chinese: the default locale, Qt's own catalogs and a
 * small translator for the few file-dialog texts those catalogs lack, plus Song-style fallback
 * faces for "宋体". The translators are parented to the application, so they live as long as it
 * does.
 */
#include "ChineseUi.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyle>
#include <QTranslator>

namespace lorvik {

namespace {

// One missing text, keyed as Qt asks for it: the context and the English source.
struct QtText
{
    const char *context;
    const char *source;
    const char *chinese;
};

// Texts of Qt's own file dialog that Qt's Chinese translations lack: the type column of folders
// and drives.
constexpr QtText MissingQtTexts[] = {
    {"QAbstractFileIconProvider", "Folder", "文件夹"},
    {"QAbstractFileIconProvider", "Drive", "驱动器"},
};

// Answers only the texts of MissingQtTexts and gives an empty string for anything else, so Qt goes
// on to the other translators.
class MissingQtTranslations : public QTranslator
{
public:
    using QTranslator::QTranslator;

    // Nothing is loaded into this translator, so the base class would report it empty.
    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // A linear scan; both the context and the source must match exactly.
        for (const QtText &text : MissingQtTexts) {
            if (qstrcmp(context, text.context) == 0 && qstrcmp(sourceText, text.source) == 0)
                return QString::fromUtf8(text.chinese);
        }
        return {};
    }
};

} // namespace

void installChineseUi(QApplication &app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // Installed first, so asked last: Qt's own translations win wherever they have the text.
    QCoreApplication::installTranslator(new MissingQtTranslations(&app));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *catalog : {"qtbase", "qtwebengine"}) {
        auto *translator = new QTranslator(&app);
        // The file name is built from the catalog, the "_" prefix and the locale's UI languages. A
        // catalog that fails to load is deleted and never installed.
        if (translator->load(chinese, QString::fromLatin1(catalog), QStringLiteral("_"), folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
    // When "宋体" is asked for and not found, these families are tried in this order.
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                                QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC")});
}

} // namespace lorvik
