/*
 * Tests how the program chooses where its files live and how it makes their folders.
 * programEnvironment reads the system-install marker beside the program, HOME and three XDG
 * variables. programFiles turns a program folder and such an environment into paths for catalog,
 * splash, config, capture and webData. makeUserFolders makes the folders those user files need and
 * returns one message per failure. The table test builds environments by hand, so its results do
 * not depend on the machine. The environment tests set or unset process variables through
 * ScopedVariable.
 */
#include "ScopedVariable.h"

#include <ProgramFolder.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lorvik;

namespace {

// One table row holds a description, an environment and the three expected user paths. An empty
// path means the file has no place.
struct FilesCase
{
    const char *what;
    ProgramEnvironment environment;
    const char *config;
    const char *capture;
    const char *webData;
};

const char Home[] = "/home/reader";
const ProgramEnvironment Portable{
    .systemInstall = false, .home = Home, .configHome = {}, .dataHome = {}, .cacheHome = {}};
const ProgramEnvironment System{
    .systemInstall = true, .home = Home, .configHome = {}, .dataHome = {}, .cacheHome = {}};
const ProgramEnvironment NoHome{
    .systemInstall = true, .home = {}, .configHome = {}, .dataHome = {}, .cacheHome = {}};
const ProgramEnvironment RelativeHome{.systemInstall = true,
                                      .home = QStringLiteral("reader"),
                                      .configHome = {},
                                      .dataHome = {},
                                      .cacheHome = {}};
const ProgramEnvironment RootHome{
    .systemInstall = true, .home = QStringLiteral("/"), .configHome = {}, .dataHome = {}, .cacheHome = {}};

// Takes base by value and returns the copy with its three XDG folders replaced. They are decoded
// as UTF-8, so non-ASCII folder names can be tested.
ProgramEnvironment with(ProgramEnvironment base, const char *config, const char *data, const char *cache)
{
    base.configHome = QString::fromUtf8(config);
    base.dataHome = QString::fromUtf8(data);
    base.cacheHome = QString::fromUtf8(cache);
    return base;
}

class ProgramFilesTable : public testing::TestWithParam<FilesCase>
{
};

TEST_P(ProgramFilesTable, PutsEachFileInItsFolder)
{
    const FilesCase &c = GetParam();
    SCOPED_TRACE(c.what);
    // The program folder is the same in every row; only the environment changes.
    const ProgramFiles files = programFiles(QStringLiteral("/usr/lib/lorvik"), c.environment);
    // The catalog and the splash are the program's, read from its folder in every layout.
    EXPECT_EQ(files.catalog, QStringLiteral("/usr/lib/lorvik/lorvik.dll"));
    EXPECT_EQ(files.splash, QStringLiteral("/usr/lib/lorvik/pelmarasplash.dll"));
    EXPECT_EQ(files.config, QString::fromUtf8(c.config));
    EXPECT_EQ(files.capture, QString::fromUtf8(c.capture));
    EXPECT_EQ(files.webData, QString::fromUtf8(c.webData));
}

// Case names are "case" plus the row index; the description goes into SCOPED_TRACE instead. In the
// trailing-separator row, "/" as cache folder gives "/lorvik/tmp.bmp".
INSTANTIATE_TEST_SUITE_P(
    Layouts, ProgramFilesTable,
    testing::Values(
        FilesCase{"a portable folder keeps everything beside the program", Portable,
                  "/usr/lib/lorvik/config.ini", "/usr/lib/lorvik/tmp.bmp", "/usr/lib/lorvik/webdata"},
        FilesCase{"a portable folder ignores the XDG folders",
                  with(Portable, "/x/config", "/x/data", "/x/cache"), "/usr/lib/lorvik/config.ini",
                  "/usr/lib/lorvik/tmp.bmp", "/usr/lib/lorvik/webdata"},
        FilesCase{"a system install with the XDG folders unset uses the defaults under home", System,
                  "/home/reader/.config/lorvik/config.ini", "/home/reader/.cache/lorvik/tmp.bmp",
                  "/home/reader/.local/share/lorvik/webdata"},
        FilesCase{"a system install follows absolute XDG folders",
                  with(System, "/x/my config", "/x/数据", "/x/cache"), "/x/my config/lorvik/config.ini",
                  "/x/cache/lorvik/tmp.bmp", "/x/数据/lorvik/webdata"},
        FilesCase{"relative XDG folders are ignored", with(System, "config", "./data", "~/.cache"),
                  "/home/reader/.config/lorvik/config.ini", "/home/reader/.cache/lorvik/tmp.bmp",
                  "/home/reader/.local/share/lorvik/webdata"},
        FilesCase{"each XDG folder is taken on its own", with(System, "", "/x/data", "cache"),
                  "/home/reader/.config/lorvik/config.ini", "/home/reader/.cache/lorvik/tmp.bmp",
                  "/x/data/lorvik/webdata"},
        FilesCase{"a trailing separator makes no double one", with(System, "/x/config/", "/x/data//", "/"),
                  "/x/config/lorvik/config.ini", "/lorvik/tmp.bmp", "/x/data/lorvik/webdata"},
        // programEnvironment gives the account's home when HOME is unusable; with none at all, a file
        // under home has no place, rather than one under "/" or the working folder.
        FilesCase{"without a home only absolute XDG folders hold files",
                  with(NoHome, "/x/config", "", "cache"), "/x/config/lorvik/config.ini", "", ""},
        FilesCase{"a relative home is no home", with(RelativeHome, "", "/x/data", "../cache"), "", "",
                  "/x/data/lorvik/webdata"},
        FilesCase{"the root folder is a home like any", with(RootHome, "", "", ""),
                  "/.config/lorvik/config.ini", "/.cache/lorvik/tmp.bmp", "/.local/share/lorvik/webdata"}),
    [](const testing::TestParamInfo<FilesCase> &info) { return "case" + std::to_string(info.index); });

// Keeps only the permission bits. A failed stat leaves the zeroed struct, which gives 0.
mode_t modeOf(const QString &path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(ProgramEnvironment, TheMarkerFileMakesASystemInstall)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A fresh temporary folder holds no marker, so it is portable.
    EXPECT_FALSE(programEnvironment(folder.path()).systemInstall);
    // Being unable to write the folder is no marker: only the file is.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0555), 0);
    EXPECT_FALSE(programEnvironment(folder.path()).systemInstall);
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);

    QFile marker(folder.filePath(QStringLiteral("system-install")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_TRUE(programEnvironment(folder.path()).systemInstall);
}

TEST(ProgramEnvironment, ReadsHomeAndTheXdgFoldersFromTheProcess)
{
    // An empty XDG_DATA_HOME and an unset XDG_CACHE_HOME both come back as an empty string.
    ScopedVariable home("HOME", QByteArray("/home/other"));
    ScopedVariable config("XDG_CONFIG_HOME", QByteArray("/c"));
    ScopedVariable data("XDG_DATA_HOME", QByteArray(""));
    ScopedVariable cache("XDG_CACHE_HOME", std::nullopt);
    // /nonexistent holds no marker, so only the variables are tested.
    const ProgramEnvironment environment = programEnvironment(QStringLiteral("/nonexistent"));
    EXPECT_EQ(environment.home, QStringLiteral("/home/other"));
    EXPECT_EQ(environment.configHome, QStringLiteral("/c"));
    EXPECT_EQ(environment.dataHome, QString());
    EXPECT_EQ(environment.cacheHome, QString());
}

TEST(ProgramEnvironment, WithoutHomeTheAccountsHomeIsUsed)
{
    ScopedVariable home("HOME", std::nullopt);
    const QString found = programEnvironment(QStringLiteral("/nonexistent")).home;
    EXPECT_FALSE(found.isEmpty());
    EXPECT_TRUE(found.startsWith(QLatin1Char('/'))) << found.toStdString();
}

TEST(ProgramEnvironment, AHomeThatIsUnsetEmptyOrRelativeIsTheAccountsOwn)
{
    // The account database gives the home to compare against; it must be absolute for the test to
    // mean anything.
    const passwd *account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    const QString accountHome = QFile::decodeName(account->pw_dir);
    ASSERT_TRUE(accountHome.startsWith(QLatin1Char('/'))) << accountHome.toStdString();
    // Unset, empty, "reader", "./home" and "~" are each replaced by the account's home.
    for (const std::optional<QByteArray> &value :
         {std::optional<QByteArray>(), std::optional(QByteArray()), std::optional(QByteArray("reader")),
          std::optional(QByteArray("./home")), std::optional(QByteArray("~"))}) {
        SCOPED_TRACE(value ? value->toStdString() : "unset");
        ScopedVariable home("HOME", value);
        EXPECT_EQ(programEnvironment(QStringLiteral("/nonexistent")).home, accountHome);
    }
}

TEST(ProgramEnvironment, RelativeXdgFoldersAreDroppedForEveryLibraryAbsoluteOnesKept)
{
    ScopedVariable config("XDG_CONFIG_HOME", QByteArray("cfg"));
    ScopedVariable data("XDG_DATA_HOME", QByteArray("/d/share"));
    ScopedVariable cache("XDG_CACHE_HOME", QByteArray(""));
    // dropRelativeXdgFolders changes the process environment. The relative and the empty variables
    // become unset, so any library reading them later sees them unset. The absolute one is kept.
    dropRelativeXdgFolders();
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"));
    EXPECT_EQ(qgetenv("XDG_DATA_HOME"), QByteArray("/d/share"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_CACHE_HOME"));
}

TEST(UserFolders, AreMadeWithTheUsersUmaskButNotWebDataItself)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ProgramEnvironment environment = System;
    // Home and config lie inside the temporary root, and config sits under two levels that do not
    // exist yet.
    environment.home = root.filePath(QStringLiteral("home"));
    environment.configHome = root.filePath(QStringLiteral("deep/er/config"));
    const ProgramFiles files = programFiles(QStringLiteral("/usr/lib/lorvik"), environment);

    // With umask 027, every made folder, including the middle level deep/er, gets 0750.
    const mode_t before = ::umask(027);
    const QStringList problems = makeUserFolders(files);
    ::umask(before);

    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    for (const QString &file : {files.config, files.capture, files.webData}) {
        const QString folder = QFileInfo(file).path();
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        EXPECT_EQ(modeOf(folder), mode_t(0750)) << folder.toStdString();
    }
    EXPECT_EQ(modeOf(root.filePath(QStringLiteral("deep/er"))), mode_t(0750));
    // webdata holds the reader's logins: the browser profile makes it, for its owner alone.
    EXPECT_FALSE(QFileInfo::exists(files.webData));
    // Nothing beside them: no file is written, only folders made.
    EXPECT_FALSE(QFileInfo::exists(files.config));
    EXPECT_FALSE(QFileInfo::exists(files.capture));
}

TEST(UserFolders, AFolderThatCannotBeMadeIsNamedAndTheOthersAreStillMade)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // A file where the config folder's parent should be: refused even for root.
    QFile blocker(root.filePath(QStringLiteral("taken")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ProgramEnvironment environment = System;
    environment.home = root.filePath(QStringLiteral("home"));
    environment.configHome = root.filePath(QStringLiteral("taken/config"));
    const ProgramFiles files = programFiles(QStringLiteral("/usr/lib/lorvik"), environment);

    const QStringList problems = makeUserFolders(files);
    // Exactly one message comes back, and it names the blocking file; the capture and webData
    // folders are still made.
    ASSERT_EQ(problems.size(), 1) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(problems.first().contains(root.filePath(QStringLiteral("taken"))))
        << problems.first().toStdString();
    EXPECT_TRUE(QFileInfo(QFileInfo(files.capture).path()).isDir());
    EXPECT_TRUE(QFileInfo(QFileInfo(files.webData).path()).isDir());
}

TEST(UserFolders, WithoutAHomeTheFilesThatNeedOneAreNamedAndNothingIsMadeForThem)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ProgramEnvironment environment = NoHome;
    environment.dataHome = root.filePath(QStringLiteral("data"));
    const ProgramFiles files = programFiles(QStringLiteral("/usr/lib/lorvik"), environment);
    // Without a home, config and capture have no path at all.
    ASSERT_TRUE(files.config.isEmpty() && files.capture.isEmpty());

    const QStringList problems = makeUserFolders(files);
    ASSERT_EQ(problems.size(), 1) << problems.join(QLatin1Char('\n')).toStdString();
    // The single message mentions home. Under the root only the data folder is made.
    EXPECT_TRUE(problems.first().contains(QLatin1String("home"))) << problems.first().toStdString();
    EXPECT_TRUE(QFileInfo(QFileInfo(files.webData).path()).isDir());
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("data")});
}

TEST(UserFolders, APortableFolderNeedsNoFolderMade)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const ProgramFiles files = programFiles(folder.path(), Portable);
    // Everything lives in the existing program folder, so no message comes back and nothing is
    // created there.
    EXPECT_TRUE(makeUserFolders(files).isEmpty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}
