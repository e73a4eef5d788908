#include "Accessibility.h"

#include <frmPic.h>

#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QPushButton>

namespace lorvik {

namespace {

// A caption without its mnemonic marks: "&&" stands for "&", a lone "&" marks the next character.
QString withoutMnemonic(const QString &caption)
{
    QString plain;
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && ++i == caption.size())
            break;
        plain.append(caption[i]);
    }
    return plain;
}

// A push button that stays down while it is the chosen one of its group: for a screen reader, a radio
// button; its siblings in the same container are the other choices.
class OptionButtonAccessible : public QAccessibleWidget
{
public:
    explicit OptionButtonAccessible(QPushButton *button) : QAccessibleWidget(button, QAccessible::RadioButton)
    {}

    QAccessible::Role role() const override
    {
        const QButtonGroup *group = button()->group();
        return group && group->exclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        state.pressed = button()->isDown();
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return withoutMnemonic(button()->text());
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    QPushButton *button() const { return static_cast<QPushButton *>(widget()); }
};

// The main window's class, named by the window when it installs the interfaces.
QString &mainWindowClass()
{
    static QString name;
    return name;
}

// Qt asks for every object it meets, the browser engine's own among them: only an object of a class
// named here is looked at, so that nothing else is touched.
QAccessibleInterface *programInterface(const QString &className, QObject *object)
{
    if (className == mainWindowClass() || className == QLatin1String(frmPic::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    if (className == QLatin1String(QPushButton::staticMetaObject.className())) {
        auto *button = static_cast<QPushButton *>(object);
        if (button->isCheckable())
            return new OptionButtonAccessible(button);
    }
    return nullptr;
}

} // namespace

void installAccessibleInterfaces(const char *windowClass)
{
    mainWindowClass() = QString::fromLatin1(windowClass);
    static const bool installed = [] {
        QAccessible::installFactory(&programInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace lorvik
