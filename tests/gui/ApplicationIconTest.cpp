#include "gui/app/ApplicationIcon.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace tallyfox;

// Every size is a picture of its own in the program (not one scaled at run time), drawn, and
// not blank: a resource that is missing or misnamed would give an empty icon without a word.
TEST(ApplicationIconTest, everySizeIsAPictureOfItsOwnInTheProgram)
{
    const QIcon icon = applicationIcon();
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        // The middle is the background's dark blue or a stroke, never transparent.
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
        EXPECT_LT(qAlpha(image.pixel(0, 0)), 255); // the rounded corner
    }
}
