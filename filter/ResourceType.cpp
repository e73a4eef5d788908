/*
 * Maps resource types to and from the lowercase names used in filter lists and by the explain
 * tool. Each lookup walks one or two small constant tables: kNames holds the one canonical name of
 * each type, kAliases further spellings that list options also accept. resourceTypeFromOption
 * tries the canonical names first, then the aliases.
 */
#include "ResourceType.h"

#include <array>

namespace lorvik::filter {

namespace {

struct TypeName
{
    const char *name;
    ResourceType type;
};

constexpr std::array<TypeName, 11> kNames = {{
    {"document", ResourceType::Document},
    {"subdocument", ResourceType::Subdocument},
    {"stylesheet", ResourceType::Stylesheet},
    {"script", ResourceType::Script},
    {"image", ResourceType::Image},
    {"font", ResourceType::Font},
    {"media", ResourceType::Media},
    {"xmlhttprequest", ResourceType::XmlHttpRequest},
    {"websocket", ResourceType::WebSocket},
    {"ping", ResourceType::Ping},
    {"other", ResourceType::Other},
}};

// Several list spellings fall onto one type; resourceTypeName reads only kNames, so it never
// prints an alias.
constexpr std::array<TypeName, 6> kAliases = {{
    {"xhr", ResourceType::XmlHttpRequest},
    {"css", ResourceType::Stylesheet},
    {"frame", ResourceType::Subdocument},
    {"doc", ResourceType::Document},
    {"beacon", ResourceType::Ping},
    {"object-subrequest", ResourceType::Other},
}};

} // namespace

std::optional<ResourceType> resourceTypeFromName(const QString &name)
{
    for (const TypeName &t : kNames) {
        // An exact, case-sensitive comparison: "Script" is no type.
        if (name == QLatin1String(t.name))
            return t.type;
    }
    return std::nullopt;
}

std::optional<ResourceType> resourceTypeFromOption(const QString &name)
{
    if (auto t = resourceTypeFromName(name))
        return t;
    for (const TypeName &t : kAliases) {
        if (name == QLatin1String(t.name))
            return t.type;
    }
    return std::nullopt;
}

QString resourceTypeName(ResourceType t)
{
    for (const TypeName &n : kNames) {
        if (n.type == t)
            return QString::fromLatin1(n.name);
    }
    // Reached only by a value outside the enumeration, since kNames names all eleven types.
    return QStringLiteral("other");
}

} // namespace lorvik::filter
