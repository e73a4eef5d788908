#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace lorvik::filter {

// What a request fetches, as the browser engine tells it. Document is the page itself (a main-frame
// navigation), Subdocument a frame inside it.
enum class ResourceType : std::uint8_t {
    Document,
    Subdocument,
    Stylesheet,
    Script,
    Image,
    Font,
    Media,
    XmlHttpRequest,
    WebSocket,
    Ping,
    Other,
};

constexpr std::uint32_t typeBit(ResourceType t)
{
    return 1u << static_cast<unsigned>(t);
}
constexpr unsigned kTypeCount = static_cast<unsigned>(ResourceType::Other) + 1;
constexpr std::uint32_t kAllTypes = (1u << (static_cast<unsigned>(ResourceType::Other) + 1)) - 1;
// A rule without type options applies to every type but the page itself.
constexpr std::uint32_t kDefaultTypes = kAllTypes & ~typeBit(ResourceType::Document);

// The option names of the lists ("script", "xmlhttprequest", "xhr", ...) to a type; nullopt for a
// name that is no type.
std::optional<ResourceType> resourceTypeFromOption(const QString &name);
// The names the explain tool accepts and prints: "document", "script", ...
QString resourceTypeName(ResourceType t);
std::optional<ResourceType> resourceTypeFromName(const QString &name);

} // namespace lorvik::filter
