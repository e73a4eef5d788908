#include <CatalogStage.h>
#include <Profile.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace lorvik;

namespace {

// A catalog written a moment before the stage reads it, as the catalog tool leaves one: its time
// stamp cannot yet tell a later rewrite, so every look at it reads it whole.
QByteArray freshCatalog()
{
    QByteArray bytes = "[0]\r\nnum=4\r\n0=A\r\n1=B\r\n3=D\r\n[1]\r\nNUM = 2000\r\n";
    for (int j = 0; j < 2000; ++j) {
        const QByteArray category = j % 97 == 0 ? "9" : j % 89 == 0 ? "01" : QByteArray::number(j % 4);
        bytes += QByteArray::number(j) + "=" + category + ",Paper " + QByteArray::number(j) + ",x\r\n";
    }
    return bytes + "5=0,Repeated key,x\r\n";
}

TEST(CatalogStageRead, GivesTheNodesOfAReadAtEveryValueAndReadsAFreshFileOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lorvik.dll"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray bytes = freshCatalog();
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();

    const ProfileReadCounts before = profileReadCounts();
    const std::vector<CatalogNode> nodes = loadCatalog(path);
    const ProfileReadCounts after = profileReadCounts();
    EXPECT_EQ(after.fileReads - before.fileReads, 1u);
    EXPECT_EQ(after.parses - before.parses, 1u);

    EXPECT_EQ(nodes, loadCatalog(path, ReadIni));
    // Four categories, and every newspaper but those naming no loaded category ("9", "01").
    std::size_t papers = 0;
    for (int j = 0; j < 2000; ++j)
        papers += j % 97 != 0 && j % 89 != 0;
    EXPECT_EQ(nodes.size(), 4 + papers);
}

} // namespace
