#pragma once

#include <QStandardPaths>
#include <QString>

namespace lorvik {

// The folder that holds the running executable, resolved from the process itself
// (/proc/self/exe), without a trailing separator. Empty when it cannot be resolved.
QString programFolder();

// A file of the program folder: the folder and the name joined with "/".
QString programFile(const QString &folder, const QString &name);

// Where the program's own files are for a program folder: every part that opens one of them is
// handed its path from here.
struct ProgramFiles
{
    QString catalog; // lorvik.dll
    QString config;  // config.ini
    QString capture; // tmp.bmp
    QString splash;  // the splash program
    QString webData; // the browser's folder: cookies, site storage, the page cache
    QString filters; // the compiled ad and tracker lists, filters/filters.bin
};

// What decides where the user's files go: the program folder's system-install marker and the
// user's home and XDG base folders, as the environment gives them (unset is empty text).
struct ProgramEnvironment
{
    bool systemInstall = false;
    QString home;       // one that is not an absolute path counts as none
    QString configHome; // XDG_CONFIG_HOME
    QString dataHome;   // XDG_DATA_HOME
    QString cacheHome;  // XDG_CACHE_HOME
};

// The files of a program folder in an environment. A portable folder (no marker) keeps everything
// beside the program. A system install reads the catalog and the splash from its folder and keeps
// each user's files in the user's own folders: config.ini in <config home>/lorvik, tmp.bmp in
// <cache home>/lorvik and webdata in <data home>/lorvik; an XDG folder that is unset, empty or not
// absolute is <home>/.config, <home>/.cache or <home>/.local/share. With no home (not an absolute
// path) a file that would go under it is empty text: it has no place.
ProgramFiles programFiles(const QString &folder, const ProgramEnvironment &environment);

// The program's folder in the user's cache folder, <cache home>/lorvik, whatever the install; empty
// when it would be under home and there is none.
QString userCacheFolder(const ProgramEnvironment &environment);

// The user's part of the environment of this process: the XDG variables as they are, home from HOME
// when it is an absolute path, else from the account (the password database). No system install.
ProgramEnvironment userEnvironment();

// userEnvironment() with the marker read from the program folder.
ProgramEnvironment programEnvironment(const QString &folder);

// programFiles(folder, programEnvironment(folder)).
ProgramFiles programFiles(const QString &folder);

// Unsets XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME where they are set but not absolute
// paths, which the XDG rules make invalid: the libraries the program uses then take the defaults
// under home as the program does, rather than a folder relative to the working folder. Call it first
// in main, before any library reads them.
void dropRelativeXdgFolders();

// Makes the folders that hold the user's files (the user's umask decides their modes; webdata
// itself is made by the browser profile, for its owner alone). Returns one line for the log per
// folder that cannot be made, naming it and the reason, or saying that there is no home for it;
// the program goes on without it.
QStringList makeUserFolders(const ProgramFiles &files);

// The desktop's folder of that kind (pictures, downloads, ...) when it exists, else the home folder:
// where a dialog that saves the user's file starts.
QString existingStandardFolder(QStandardPaths::StandardLocation location);

} // namespace lorvik
