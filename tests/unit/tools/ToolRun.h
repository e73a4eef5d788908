#pragma once

// Running lorvik-catalog as a real process, and the files it reads and writes.

#include <Files.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <ostream>

// Texts in test failures as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool to its end (a generous limit: a busy machine is slow, the tool never waits for long).
inline ToolRun runTool(const QStringList &args,
                       const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(LORVIK_CATALOG_TOOL), args);
    EXPECT_TRUE(tool.waitForFinished(120000))
        << "lorvik-catalog " << args.join(u' ').toStdString() << " did not finish";
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromUtf8(tool.readAllStandardOutput()), QString::fromUtf8(tool.readAllStandardError())};
}

inline QByteArray readFile(const QString &path)
{
    return lorvik::test::readAll(path);
}

// Ends the test when the file cannot be written whole.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(lorvik::test::writeAll(path, bytes)) << "cannot write " << path.toStdString();
}
