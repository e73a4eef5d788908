/*
 * Wraps libatspi accessibles in shared handles that unref on the last copy, and asks the
 * application for name, role, states, children and relations on every call. find() walks
 * children() depth first, and application() scans the desktop's children by process id.
 * AtSpiFocusLog registers a listener for focus-state events and keeps the role and name of each
 * object that gains focus.
 */
#include "AtSpiTree.h"

#include <QStringList>

#include <atspi/atspi.h>

namespace lorvik::test {

namespace {

// A text of libatspi's, freed after it is copied.
QString take(gchar *text)
{
    const QString out = QString::fromUtf8(text);
    g_free(text);
    return out;
}

QString words(const char *nick)
{
    // Turns a GEnum nick such as "labelled-by" into "labelled by", the spelling callers pass in.
    return QString::fromLatin1(nick).replace(QLatin1Char('-'), QLatin1Char(' '));
}

template <typename Enum> Enum enumValue(GType type, const char *spaced)
{
    GEnumClass *klass = static_cast<GEnumClass *>(g_type_class_ref(type));
    // Reverses words(): "labelled by" becomes the nick "labelled-by" before the lookup.
    const QByteArray nick = QByteArray(spaced).replace(' ', '-');
    const GEnumValue *value = g_enum_get_value_by_nick(klass, nick.constData());
    // An unknown name gives -1 rather than a real value.
    const int result = value ? value->value : -1;
    g_type_class_unref(klass);
    return static_cast<Enum>(result);
}

} // namespace

AtSpiNode::AtSpiNode(AtspiAccessible *owned)
    : m_object(owned, [](AtspiAccessible *object) {
          if (object)
              g_object_unref(object);
      })
{
    // Resetting leaves no control block, so a node made from null is the same as a default one.
    if (!owned)
        m_object.reset();
}

bool AtSpiNode::connect()
{
    // A function-local static initializes the bus once per process and remembers the result,
    // failure included.
    static const bool connected = [] {
        // 0 means initialized now and 1 means initialized already; both count as connected.
        if (atspi_init() > 1)
            return false;
        // Ask the application every time: a cache would need the bus's events, which come only while
        // a main loop runs, and the test reads the tree between its keystrokes.
        AtspiAccessible *desktop = atspi_get_desktop(0);
        atspi_accessible_set_cache_mask(desktop, ATSPI_CACHE_NONE);
        g_object_unref(desktop);
        return true;
    }();
    return connected;
}

QString AtSpiNode::name() const
{
    return m_object ? take(atspi_accessible_get_name(m_object.get(), nullptr)) : QString();
}

QString AtSpiNode::role() const
{
    return m_object ? take(atspi_accessible_get_role_name(m_object.get(), nullptr)) : QString();
}

bool AtSpiNode::is(const char *state) const
{
    if (!m_object)
        return false;
    AtspiStateSet *states = atspi_accessible_get_state_set(m_object.get());
    const bool contains =
        states && atspi_state_set_contains(states, enumValue<AtspiStateType>(ATSPI_TYPE_STATE_TYPE, state));
    if (states)
        g_object_unref(states);
    return contains;
}

QList<AtSpiNode> AtSpiNode::children() const
{
    QList<AtSpiNode> out;
    if (!m_object)
        return out;
    const int count = atspi_accessible_get_child_count(m_object.get(), nullptr);
    for (int i = 0; i < count; ++i)
        if (AtSpiNode child(atspi_accessible_get_child_at_index(m_object.get(), i, nullptr)); child)
            out.append(child);
    return out;
}

QList<AtSpiNode> AtSpiNode::related(const char *relation) const
{
    QList<AtSpiNode> out;
    if (!m_object)
        return out;
    const auto wanted = enumValue<AtspiRelationType>(ATSPI_TYPE_RELATION_TYPE, relation);
    GArray *relations = atspi_accessible_get_relation_set(m_object.get(), nullptr);
    if (!relations)
        return out;
    for (guint i = 0; i < relations->len; ++i) {
        AtspiRelation *r = g_array_index(relations, AtspiRelation *, i);
        if (atspi_relation_get_relation_type(r) == wanted)
            for (int t = 0; t < atspi_relation_get_n_targets(r); ++t)
                out.append(AtSpiNode(atspi_relation_get_target(r, t)));
        // Each relation in the array is unreffed whether or not it matched, and the array itself
        // is freed after the loop.
        g_object_unref(r);
    }
    g_array_free(relations, TRUE);
    return out;
}

QString AtSpiNode::describe() const
{
    if (!m_object)
        return QStringLiteral("(nothing)");
    QStringList states;
    AtspiStateSet *set = atspi_accessible_get_state_set(m_object.get());
    if (set) {
        GArray *list = atspi_state_set_get_states(set);
        GEnumClass *klass = static_cast<GEnumClass *>(g_type_class_ref(ATSPI_TYPE_STATE_TYPE));
        for (guint i = 0; list && i < list->len; ++i)
            if (const GEnumValue *v = g_enum_get_value(klass, g_array_index(list, AtspiStateType, i)))
                states.append(words(v->value_nick));
        g_type_class_unref(klass);
        if (list)
            g_array_free(list, TRUE);
        g_object_unref(set);
    }
    // A checked radio button named 所有 reads [radio button] "所有" (checked, …).
    return QStringLiteral("[%1] \"%2\" (%3)").arg(role(), name(), states.join(QStringLiteral(", ")));
}

AtSpiNode AtSpiNode::find(const std::function<bool(const AtSpiNode &)> &test, int depth) const
{
    // depth counts levels: with 1, only the children are tested, which is child(); each level
    // further down uses one.
    if (depth <= 0)
        return {};
    for (const AtSpiNode &c : children()) {
        if (test(c))
            return c;
        // Pre-order: a child is tested before its own subtree, and a match inside that subtree
        // comes before the child's later siblings.
        if (AtSpiNode below = c.find(test, depth - 1))
            return below;
    }
    return {};
}

AtSpiNode AtSpiNode::find(const QString &role, const QString &name, int depth) const
{
    return find([&](const AtSpiNode &n) { return n.role() == role && n.name() == name; }, depth);
}

AtSpiNode AtSpiNode::child(const QString &role, const QString &name) const
{
    return find(role, name, 1);
}

AtSpiNode AtSpiNode::application(qint64 pid)
{
    AtSpiNode desktop(atspi_get_desktop(0));
    for (const AtSpiNode &app : desktop.children())
        if (qint64(atspi_accessible_get_process_id(app.m_object.get(), nullptr)) == pid)
            return app;
    return {};
}

AtSpiFocusLog::AtSpiFocusLog() = default;

AtSpiFocusLog::~AtSpiFocusLog()
{
    if (m_listener) {
        // Deregistering before the unref stops callbacks into an object that is being destroyed.
        atspi_event_listener_deregister(m_listener, "object:state-changed:focused", nullptr);
        g_object_unref(m_listener);
    }
}

bool AtSpiFocusLog::listen()
{
    // A second call keeps the listener that is already registered.
    if (m_listener)
        return true;
    // this is the listener's user data, so the log must outlive the registration, and it cannot be
    // copied.
    m_listener = atspi_event_listener_new(&AtSpiFocusLog::handleEvent, this, nullptr);
    return m_listener && atspi_event_listener_register(m_listener, "object:state-changed:focused", nullptr);
}

void AtSpiFocusLog::handleEvent(AtspiEvent *event, void *self)
{
    // Read at once: a menu's item is gone as soon as the menu closes.
    if (event->detail1 == 1 && event->source) {
        // The reference is added because the node unrefs its object while the event keeps its own
        // reference.
        const AtSpiNode source(static_cast<AtspiAccessible *>(g_object_ref(event->source)));
        static_cast<AtSpiFocusLog *>(self)->m_heard.append(Heard{source.role(), source.name()});
    }
    // The callback frees the event on every path.
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

} // namespace lorvik::test
