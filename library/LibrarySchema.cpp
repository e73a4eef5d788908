#include "LibrarySchema.h"

#include "Sqlite.h"

#include <iterator>

namespace lorvik::library::schema {

namespace {

// Times are milliseconds since 1970 (UTC). The search index holds no text of its own (content=''):
// it is filled and emptied by the store with the search forms of each article (SearchText.h): each
// Chinese character a token in title and body, each pair of neighbours one in title_pairs and
// body_pairs. The index is thus no copy of the texts besides the article's own columns.
const char *const Migrations[] = {
    // 1: the visits, the articles and their search index.
    R"sql(
CREATE TABLE visits (
    id         INTEGER PRIMARY KEY,
    address    TEXT NOT NULL,
    title      TEXT NOT NULL DEFAULT '',
    paper      TEXT NOT NULL DEFAULT '',  -- the newspaper's name in the catalog, or empty
    visited_at INTEGER NOT NULL
);
CREATE INDEX visits_by_time ON visits (visited_at, id);

-- One article per address, kept from the page's reader view. Its long texts live in a table of
-- their own, so that lists and the search's ranking read small rows.
CREATE TABLE articles (
    id        INTEGER PRIMARY KEY,
    address   TEXT NOT NULL UNIQUE,
    title     TEXT NOT NULL DEFAULT '',
    byline    TEXT NOT NULL DEFAULT '',
    site      TEXT NOT NULL DEFAULT '',
    published TEXT NOT NULL DEFAULT '',  -- the date as the page gave it, or empty
    kept_at   INTEGER NOT NULL
);
CREATE TABLE article_texts (                    -- the long texts are zlib-compressed UTF-8 (qCompress)
    id               INTEGER PRIMARY KEY,        -- the article's
    text             BLOB NOT NULL DEFAULT x'',  -- the cleaned text
    markup           BLOB NOT NULL DEFAULT x'',  -- the reader page's markup
    pictures         TEXT NOT NULL DEFAULT '',   -- picture addresses, one a line
    simplified_title TEXT NOT NULL DEFAULT '',   -- given for an article in traditional characters
    simplified_text  BLOB NOT NULL DEFAULT x''
);

CREATE VIRTUAL TABLE article_search USING fts5 (
    title, body, title_pairs, body_pairs,
    content = '', tokenize = 'unicode61 remove_diacritics 2'
);
)sql",
    // 2: when each article was last read, so that the last articles read come from an index and a
    // visit's row can say whether its page has an article.
    R"sql(
ALTER TABLE articles ADD COLUMN last_read INTEGER NOT NULL DEFAULT 0;
CREATE INDEX visits_by_address ON visits (address);
UPDATE articles SET last_read = coalesce(
    (SELECT max(visited_at) FROM visits WHERE visits.address = articles.address), kept_at);
CREATE INDEX articles_by_last_read ON articles (last_read, id);
)sql",
};

} // namespace

int currentVersion()
{
    return int(std::size(Migrations));
}

const char *migration(int number)
{
    return number >= 1 && number <= currentVersion() ? Migrations[number - 1] : nullptr;
}

bool migrate(sql::Database &db, int target)
{
    const qint64 version = db.value("PRAGMA user_version");
    if (version < 0 || version > currentVersion())
        return false;
    for (int step = int(version) + 1; step <= target; ++step) {
        sql::Transaction transaction(db);
        if (!transaction.began() || !db.exec(Migrations[step - 1]))
            return false;
        const QByteArray setVersion = "PRAGMA user_version = " + QByteArray::number(step);
        if (!db.exec(setVersion.constData()) || !transaction.commit())
            return false;
    }
    return true;
}

} // namespace lorvik::library::schema
