/*
 * Reads and writes the reader's size, theme and simplified choice in the "reader" section of the
 * profile, and shapes a published-time text for display. Reading keeps a default for each value
 * that is missing or unparsable. Writing emits size and theme together, and simplified only as a
 * change.
 */
#include "ReaderSettings.h"

#include <NumberText.h>

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace lorvik {

namespace {

const QByteArray ReaderSection = "reader";
const QByteArray SizeKey = "size";
const QByteArray ThemeKey = "theme";
const QByteArray SimplifiedKey = "simplified";

struct ThemeName
{
    ReaderTheme theme;
    const char *name;
};
// The first entry is the fallback name for a theme value that is not in the table.
constexpr std::array<ThemeName, 3> ThemeNames{{
    {ReaderTheme::Light, "light"},
    {ReaderTheme::Sepia, "sepia"},
    {ReaderTheme::Dark, "dark"},
}};

constexpr qsizetype LongestPublishedText = 40;

} // namespace

int steppedReaderSize(int size, int steps)
{
    // The sum is taken in 64 bits, so a large step count cannot overflow before the clamp. With 0
    // steps the call only clamps a stored size into range.
    const qint64 stepped = qint64(size) + qint64(steps) * ReaderSettings::SizeStep;
    return int(std::clamp<qint64>(stepped, ReaderSettings::MinSize, ReaderSettings::MaxSize));
}

QByteArray readerThemeName(ReaderTheme theme)
{
    for (const ThemeName &entry : ThemeNames)
        if (entry.theme == theme)
            return entry.name;
    return ThemeNames[0].name;
}

std::optional<ReaderTheme> readerThemeFromName(const QByteArray &name)
{
    for (const ThemeName &entry : ThemeNames)
        if (name.compare(entry.name, Qt::CaseInsensitive) == 0)
            return entry.theme;
    return std::nullopt;
}

ReaderSettings readReaderSettings(const ProfileSnapshot &config)
{
    ReaderSettings settings;
    // A size that is not a 16-bit whole number keeps the default. A stored size outside the range
    // is clamped.
    if (const auto size = integerTextToInt16(config.value(ReaderSection, SizeKey, {})))
        settings.size = steppedReaderSize(*size, 0);
    if (const auto theme = readerThemeFromName(config.value(ReaderSection, ThemeKey, {})))
        settings.theme = *theme;
    if (const auto simplified = integerTextToInt16(config.value(ReaderSection, SimplifiedKey, {})))
        settings.simplified = *simplified != 0;
    return settings;
}

ReaderSettings readReaderSettings(const QString &configPath)
{
    return readReaderSettings(ProfileSnapshot::read(configPath));
}

std::vector<ProfileWrite> readerSettingsWrites(const ReaderSettings &settings)
{
    // Simplified is left out here. readerSettingsChanges adds it only when it differs from the
    // loaded value.
    return {{ReaderSection, SizeKey, QByteArray::number(settings.size)},
            {ReaderSection, ThemeKey, readerThemeName(settings.theme)}};
}

std::vector<ProfileWrite> readerSettingsChanges(const ReaderSettings &now, const ReaderSettings &loaded)
{
    std::vector<ProfileWrite> writes;
    // Size and theme are rewritten together when either one changed.
    if (now.size != loaded.size || now.theme != loaded.theme)
        writes = readerSettingsWrites(now);
    if (now.simplified != loaded.simplified)
        writes.push_back({ReaderSection, SimplifiedKey, now.simplified ? "1" : "0"});
    return writes;
}

QString readerPublishedText(const QString &published)
{
    static const QRegularExpression date(
        QStringLiteral(R"(^\s*(\d{4})[-/.年](\d{1,2})[-/.月](\d{1,2})日?(?:[T\s]+(\d{1,2}):(\d{2}))?)"));
    const QRegularExpressionMatch match = date.match(published);
    if (match.hasMatch()) {
        const int month = match.captured(2).toInt();
        const int day = match.captured(3).toInt();
        // Only the ranges are checked, so a day up to 31 passes in any month.
        if (month >= 1 && month <= 12 && day >= 1 && day <= 31) {
            QString text = QStringLiteral("%1年%2月%3日").arg(match.captured(1)).arg(month).arg(day);
            // An hour below 24 is padded to two digits and the minutes are kept as written. A
            // larger hour drops the time and keeps the date.
            if (match.hasCaptured(4) && match.captured(4).toInt() < 24)
                text += QStringLiteral(" %1:%2")
                            .arg(match.captured(4).toInt(), 2, 10, QLatin1Char('0'))
                            .arg(match.captured(5));
            return text;
        }
    }
    // Any other text is shown with its whitespace collapsed, or not at all when it is longer than
    // 40 characters.
    const QString text = published.simplified();
    return text.size() <= LongestPublishedText ? text : QString();
}

} // namespace lorvik
