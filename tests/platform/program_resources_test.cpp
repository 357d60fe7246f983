/*
 * Checks resource lookup under the profile's resource root, where each resource is a file named by
 * its id inside a folder named by its type. writeResource lays the files out, and
 * programResources() reads them back either as raw bytes or as a picture of the kind asked for.
 * The profile is set up before any lookup. A ResourceModule built on another folder finds only its
 * own files.
 */
#include "picture_fixtures.h"

#include "platform/environment.h"
#include "platform/program_resources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace winstub;
using namespace fixtures;

namespace {

// Creates the type folder if needed and writes the bytes under the id; an ASSERT failure here
// returns from this helper only, not from the calling test.
void writeResource(const QTemporaryDir& folder, const char* type, const char* id, const Bytes& bytes)
{
    QDir(folder.path()).mkpath(type);
    QFile file(folder.filePath(QString(type) + "/" + id));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

} // namespace

TEST(ProgramResources, RawBytesAndPicturesByKind)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ScopedProfile profile;
    profile->resourceRoot = folder.path().toStdString();

    const Bytes png = encodeWithQt("png", 3, 3);
    writeResource(folder, "CUSTOM", "101", png);
    // Two 24-bit pixels given as B G R: the first is red and the second green, which is what the
    // render checks below read back.
    const Bytes bmp = buildBmp(2, 1, 24, {}, {0, 0, 255, 0, 255, 0});
    writeResource(folder, "BITMAP", "7", bmp);
    // The platform's own form: the packed DIB without its file header.
    writeResource(folder, "BITMAP", "LOGO", Bytes(bmp.begin() + 14, bmp.end()));
    // An all-zero AND mask makes every pixel opaque, and every index is 1, the red palette entry.
    Bytes mask(16 * 16, 0), pixels(16 * 16, 1);
    writeResource(folder, "ICON", "1", buildIcon(16, 16, 4, {{0, 0, 0}, {255, 0, 0}}, pixels, mask));
    // Type 2 makes this a cursor, with hotspot 3, 4.
    writeResource(folder, "CURSOR", "2", buildIcon(16, 16, 4, {{0, 0, 0}, {255, 0, 0}}, pixels, mask, 2, 3, 4));

    Bytes bytes;
    // The type is asked for in lower case and still finds the CUSTOM folder.
    ASSERT_TRUE(programResources().LoadResData(101, "custom", bytes));
    EXPECT_EQ(bytes, png);
    EXPECT_FALSE(programResources().LoadResData(102, "CUSTOM", bytes));
    // A failed lookup leaves the output empty, even though it held the PNG just before.
    EXPECT_TRUE(bytes.empty());
    // A name carrying path parts does not reach the file it points at.
    EXPECT_FALSE(programResources().LoadResData("../CUSTOM/101", "CUSTOM", bytes));

    for (const char* name : {"7", "logo"}) {
        IPicturePtr bitmap = programResources().LoadResPicture(name, vbResBitmap);
        ASSERT_TRUE(bitmap) << name;
        EXPECT_EQ(bitmap->Type(), PICTYPE_BITMAP);
        SurfaceDC surface(2, 1);
        // The source rectangle is in the usual IPicture form, starting at Height and with a
        // negative height, so the picture lands upright on the 2 x 1 surface.
        bitmap->Render(surface.dc(), 0, 0, 2, 1, 0, bitmap->Height(), bitmap->Width(), -bitmap->Height(), nullptr);
        // Pixels are B G R A, so byte 2 is red and byte 1 is green.
        EXPECT_EQ(surface.pixel(0, 0)[2], 255) << name;
        EXPECT_EQ(surface.pixel(1, 0)[1], 255) << name;
    }
    IPicturePtr icon = programResources().LoadResPicture(1, vbResIcon);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->Type(), PICTYPE_ICON);
    IPicturePtr cursor = programResources().LoadResPicture(2, vbResCursor);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->Type(), PICTYPE_ICON);
    // The wrong kind, an unknown kind, a missing resource.
    EXPECT_FALSE(programResources().LoadResPicture(7, vbResIcon));
    EXPECT_FALSE(programResources().LoadResPicture(7, 3));
    EXPECT_FALSE(programResources().LoadResPicture(8, vbResBitmap));
}

TEST(ProgramResources, AnotherModuleReadsItsOwnResources)
{
    QTemporaryDir program, other;
    ScopedProfile profile;
    profile->resourceRoot = program.path().toStdString();
    writeResource(other, "DATA", "5", {1, 2, 3});
    // The module reads from its own folder, while programResources() keeps reading from the
    // profile's root.
    const ResourceModule module(other.path().toStdString());
    Bytes bytes;
    EXPECT_TRUE(module.LoadResData(5, "DATA", bytes));
    EXPECT_EQ(bytes, (Bytes{1, 2, 3}));
    EXPECT_FALSE(programResources().LoadResData(5, "DATA", bytes));
}
