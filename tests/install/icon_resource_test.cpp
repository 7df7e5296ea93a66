#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

const QString IconPath = QStringLiteral(":/icons/tarveko.svg");

TEST(IconResource, IsCompiledIntoTheProgram)
{
    QFile icon(IconPath);
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    EXPECT_TRUE(icon.readAll().contains("<svg"));
}

// Drawn at a small and a large size, the icon must have opaque pixels: an icon that Qt cannot
// render (no SVG plugin) comes out null or fully transparent.
TEST(IconResource, RendersAtMenuAndWindowSizes)
{
    const QIcon icon(IconPath);
    for (const int size : {16, 48, 256}) {
        SCOPED_TRACE(size);
        const QImage image = icon.pixmap(size, size).toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), size);
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the corners are rounded off";
    }
}

} // namespace
