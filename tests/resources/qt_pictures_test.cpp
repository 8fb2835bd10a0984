// Qt loads the icon and pictures from the compiled-in resources, as the windows do.

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

struct Picture {
    const char* name;
    const char* path;
    int size;
    bool seeThrough;    // corners transparent; else black
};

// Qt's ico reader does not apply the 1-bit mask of an icon below 32 bits per pixel: it shows the
// colour under the mask, which the icon keeps black as Windows needs. So the icon reads here with
// black corners; its mask is checked on the file (pictures_test), and whoever turns the icon into a
// window icon must apply the mask.
const Picture pictures[] = {
    {"icon", ":/res/orvane.ico", 48, false},
    {"binoculars", ":/res/binoculars.bmp", 16, false},
    {"close", ":/res/close.png", 16, true},
};

void PrintTo(const Picture& p, std::ostream* os) { *os << p.path; }

class Loaded : public ::testing::TestWithParam<Picture> {};

TEST_P(Loaded, HasItsSizeAndBackground)
{
    const Picture& p = GetParam();
    QImageReader reader(QString::fromLatin1(p.path));
    const QImage image = reader.read();
    // A null icon here most often means Qt's ico image plugin (libqico, in libqt6gui6) is missing.
    ASSERT_FALSE(image.isNull()) << p.path << ": " << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), QSize(p.size, p.size));
    if (p.seeThrough) {
        EXPECT_TRUE(image.hasAlphaChannel());
    }
    const int last = p.size - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)}) {
        const QColor c = image.pixelColor(corner);
        if (p.seeThrough) {
            EXPECT_EQ(c.alpha(), 0) << p.path << " at " << corner.x() << "," << corner.y();
        } else {
            EXPECT_EQ(c, QColor(Qt::black)) << p.path << " at " << corner.x() << "," << corner.y();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, Loaded, ::testing::ValuesIn(pictures),
                         [](const ::testing::TestParamInfo<Picture>& picture) { return std::string(picture.param.name); });

TEST(IconInQt, OffersTheOne48x48Image)
{
    const QIcon icon(QStringLiteral(":/res/orvane.ico"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(48, 48)});
    const QImage image = icon.pixmap(48, 48).toImage();
    EXPECT_EQ(image.pixelColor(24, 24).alpha(), 255) << "the middle of the ledger is opaque";
}

TEST(BinocularsInQt, AreShadesOfBlueOnBlack)
{
    const QImage image(QStringLiteral(":/res/binoculars.bmp"));
    ASSERT_FALSE(image.isNull());
    int blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == QColor(Qt::black))
                continue;
            ++blue;
            EXPECT_GT(c.blue(), c.red()) << x << "," << y;
            EXPECT_GT(c.blue(), c.green()) << x << "," << y;
        }
    EXPECT_GT(blue, 16 * 16 / 3);
    EXPECT_LT(blue, 16 * 16);
}

TEST(CloseInQt, IsAnOpaqueCrossWithSoftEdges)
{
    const QImage image = QImage(QStringLiteral(":/res/close.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull());
    // Centre and the arms' ends are solid; between the arms it is clear.
    for (const QPoint solid : {QPoint(7, 7), QPoint(4, 4), QPoint(11, 4), QPoint(4, 11), QPoint(11, 11)})
        EXPECT_EQ(image.pixelColor(solid).alpha(), 255) << solid.x() << "," << solid.y();
    for (const QPoint clear : {QPoint(7, 1), QPoint(1, 7), QPoint(14, 8), QPoint(8, 14)})
        EXPECT_EQ(image.pixelColor(clear).alpha(), 0) << clear.x() << "," << clear.y();
    bool partial = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int a = image.pixelColor(x, y).alpha();
            partial = partial || (a > 0 && a < 255);
        }
    EXPECT_TRUE(partial) << "edges are blended into the background";
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
