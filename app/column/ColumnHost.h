#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QLabel;

namespace lorvik {

// What lies over the left column's views: labels that say something of the view shown (the search's
// "没有找到"), placed under the search field across the view that shows (screen readers read their
// text), raised over the view and kept in place when it moves or changes size. A part asks for its label
// once and then only shows or hides it; nothing else places it.
class ColumnHost : public QObject
{
    Q_OBJECT

public:
    // window: the labels' parent; field: the search field over the top of the views.
    ColumnHost(QWidget *window, QWidget *field);

    // A label of the column's, hidden, holding its text already (screen readers read a label by its
    // text); name is its object name.
    QLabel *addLabel(const QString &name, const QString &text);
    // Shows the label, with a new text when one is given.
    void showLabel(QLabel *label, const QString &text = {});
    void hideLabel(QLabel *label);

    // The view now under the buttons: shown labels move onto it.
    void setShownView(QWidget *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place(QLabel *label);

    QWidget *m_window;
    QWidget *m_field;
    QPointer<QWidget> m_view;
    QList<QLabel *> m_labels;
};

} // namespace lorvik
