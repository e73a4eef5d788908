#pragma once

#include <Profile.h>

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace lorvik {

// The reader view's settings: its text size, its colours and whether an article in traditional
// characters is shown in simplified ones, kept in config.ini in a section of their own ("[reader]",
// keys "size", "theme" and "simplified").
enum class ReaderTheme { Light, Sepia, Dark };

struct ReaderSettings
{
    static constexpr int DefaultSize = 20; // CSS pixels of the article's text
    static constexpr int MinSize = 14;
    static constexpr int MaxSize = 36;
    static constexpr int SizeStep = 2; // one press of "放大", "缩小", Ctrl++ or Ctrl+-

    int size = DefaultSize;
    ReaderTheme theme = ReaderTheme::Light;
    bool simplified = true;

    bool operator==(const ReaderSettings &) const = default;
};

// The size the given number of steps away (negative: smaller), held within MinSize..MaxSize.
int steppedReaderSize(int size, int steps);

// "light", "sepia", "dark": the names the file and the reader page use.
QByteArray readerThemeName(ReaderTheme theme);
// The theme of a name, ASCII case ignored; nullopt for any other text.
std::optional<ReaderTheme> readerThemeFromName(const QByteArray &name);

// The settings in config.ini. A missing or unreadable value gives its default; a size outside the
// range is brought within it.
ReaderSettings readReaderSettings(const ProfileSnapshot &config);
ReaderSettings readReaderSettings(const QString &configPath);

// The values a close writes for the settings, in order: "size", then "theme".
std::vector<ProfileWrite> readerSettingsWrites(const ReaderSettings &settings);

// What a close writes of settings that were loaded as loaded: nothing when nothing changed; "size"
// and "theme" when either changed; "simplified" ("1" or "0") only when it changed.
std::vector<ProfileWrite> readerSettingsChanges(const ReaderSettings &now, const ReaderSettings &loaded);

// An article's publication time as the reader view shows it. A date Readability found in the page
// ("2024-05-01", "2024-05-01T08:30:00+08:00", "2024/5/1 8:30") is written the Chinese way, with the
// time of day as the page gave it: "2024年5月1日 08:30". Any other short text is shown as it is,
// trimmed; text longer than a line of the header is left out (empty).
QString readerPublishedText(const QString &published);

} // namespace lorvik
