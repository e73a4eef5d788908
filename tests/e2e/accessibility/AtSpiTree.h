#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEvent AtspiEvent;
typedef struct _AtspiEventListener AtspiEventListener;

namespace lorvik::test {

// One object of an application's accessibility tree, read over AT-SPI the way a screen reader reads
// it: every question goes to the application at the moment it is asked (nothing is cached).
class AtSpiNode
{
public:
    AtSpiNode() = default;
    explicit operator bool() const { return m_object != nullptr; }

    QString name() const;
    QString role() const;             // AT-SPI's own name of the role: "frame", "radio button", "heading" ...
    bool is(const char *state) const; // "checked", "focused", "selected", "showing" ...
    QList<AtSpiNode> children() const;
    // The objects this one stands in a relation to: "label for", "labelled by" ...
    QList<AtSpiNode> related(const char *relation) const;
    QString describe() const; // role, name and states, for messages

    // The first object below this one (depth first) that satisfies the test; none when there is none.
    AtSpiNode find(const std::function<bool(const AtSpiNode &)> &test, int depth = 40) const;
    AtSpiNode find(const QString &role, const QString &name, int depth = 40) const;
    // The same, among this object's children only.
    AtSpiNode child(const QString &role, const QString &name) const;

    // The application of the process on the accessibility bus; none until it has registered there.
    static AtSpiNode application(qint64 pid);

    // Connects this process to the accessibility bus, once, with nothing cached.
    static bool connect();

private:
    explicit AtSpiNode(AtspiAccessible *owned);
    std::shared_ptr<AtspiAccessible> m_object;

    friend class AtSpiFocusLog;
};

// What a screen reader hears of the focus: the role and name of every object that gains it, as the
// event comes (a menu's items are known to screen readers this way only). Events arrive while the
// test's event loop runs.
class AtSpiFocusLog
{
public:
    struct Heard
    {
        QString role;
        QString name;
        bool operator==(const Heard &) const = default;
    };

    AtSpiFocusLog();
    ~AtSpiFocusLog();
    AtSpiFocusLog(const AtSpiFocusLog &) = delete;
    AtSpiFocusLog &operator=(const AtSpiFocusLog &) = delete;

    // Starts listening; register before the program starts, so that it sends the events at all.
    bool listen();
    QList<Heard> heard() const { return m_heard; }
    bool heard(const QString &role, const QString &name) const { return m_heard.contains(Heard{role, name}); }
    void clear() { m_heard.clear(); }

private:
    static void handleEvent(AtspiEvent *event, void *self);

    AtspiEventListener *m_listener = nullptr;
    QList<Heard> m_heard;
};

} // namespace lorvik::test
