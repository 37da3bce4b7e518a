/*
 * Checks how base texture descriptions are read from XML, listed for the menu and fitted to a
 * texture size. Some tests hand text straight to the parser; others go through the folder loader,
 * with files in a temporary folder or the ones in the source tree. Either way the result carries
 * ok, an error text and a list of configs, and a refused text leaves that list empty. The size
 * calculation and the menu listing are tested on their own, without parsing a description.
 */
#include "display/BaseTextureDescription.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesuvo::display {
namespace {

TEST(BaseTextureDescription, ReadsEveryElementWithItsNamesAndNumbers) {
    // The XML declaration is only legal at the very start of a document, so the text has to begin
    // right after the raw string's opening parenthesis.
    const QByteArray xml = R"(<?xml version="1.0"?>
<textures>
  <group>
    <tesuvoBaseTexture image="paper.png" u0="0.25" u1="2.5px" v0="-1" v1="3e1"
        D3DSAMP_ADDRESSU="D3DTADDRESS_WRAP" D3DSAMP_ADDRESSV="D3DTADDRESS_MIRRORONCE"
        D3DRS_TEXTUREFACTOR="200" D3DTSS_COLOROP="D3DTOP_BLENDFACTORALPHA"
        D3DTSS_COLORARG1="D3DTA_TFACTOR" D3DTSS_COLORARG2="D3DTA_DIFFUSE"/>
  </group>
  <tesuvoBaseTexture image="canvas.png" D3DTSS_COLOROP="d3dtop_add"
      D3DSAMP_ADDRESSU="D3DTA_TEXTURE|D3DTA_COMPLEMENT" u0="none"/>
</textures>)";
    // The second argument is not opened here; it only comes back as the fileName of the configs.
    const BaseTextureDescription d = parseBaseTextureDescription(xml, "paper.xml");
    ASSERT_TRUE(d.ok) << d.error.toStdString();
    // Elements are found at any of the depths used here, inside a group or directly under the
    // root, and kept in document order.
    ASSERT_EQ(d.configs.size(), 2u);
    const BaseTextureConfig& paper = d.configs[0];
    EXPECT_EQ(paper.fileName, "paper.xml");
    EXPECT_EQ(paper.image, "paper.png");
    EXPECT_FLOAT_EQ(paper.u0, 0.25f);
    EXPECT_FLOAT_EQ(paper.u1, 2.5f);  // the leading number; the rest ignored
    EXPECT_FLOAT_EQ(paper.v0, -1.0f);
    EXPECT_FLOAT_EQ(paper.v1, 30.0f);
    // Names become Direct3D's own enumeration values: WRAP is 1, MIRRORONCE 5, BLENDFACTORALPHA
    // 14, TFACTOR 3 and DIFFUSE 0.
    EXPECT_EQ(paper.addressU, 1u);
    EXPECT_EQ(paper.addressV, 5u);
    EXPECT_EQ(paper.factorAlpha, 200);
    EXPECT_EQ(paper.colorOp, 14u);
    EXPECT_EQ(paper.colorArg1, 3u);
    EXPECT_EQ(paper.colorArg2, 0u);
    // Names are exact and case-sensitive, combinations are not names: defaults stay; a value
    // without a number reads as 0.
    const BaseTextureConfig& canvas = d.configs[1];
    // The default stays: 4 is D3DTOP_MODULATE, whereas a match on the lower-case name would have
    // given D3DTOP_ADD, 7.
    EXPECT_EQ(canvas.colorOp, 4u);
    EXPECT_EQ(canvas.addressU, 2u);
    // An attribute that is present but holds no number gives 0, while the absent u1 below keeps
    // its default of 1.
    EXPECT_FLOAT_EQ(canvas.u0, 0.0f);
    EXPECT_FLOAT_EQ(canvas.u1, 1.0f);
    EXPECT_EQ(canvas.factorAlpha, 127);
}

// Reading is all or nothing: in the first case the valid a.png element is dropped too, because a
// later one has no image. The two range cases use 1e300, which no float can hold, and 9e12, which
// does not fit in 32 bits.
TEST(BaseTextureDescription, RefusesTheWholeFileForOneFault) {
    const struct {
        const char* name;
        QByteArray xml;
        const char* reason;
    } cases[] = {
        {"element without image",
         R"(<a><tesuvoBaseTexture image="a.png"/><tesuvoBaseTexture u0="1"/></a>)", "no \"image\""},
        {"malformed", R"(<a><tesuvoBaseTexture image="a.png"></a>)", "malformed XML"},
        {"not XML", "just text", "malformed XML"},
        {"coordinate out of range", R"(<tesuvoBaseTexture image="a.png" u1="1e300"/>)",
         "out of range"},
        {"factor out of range", R"(<tesuvoBaseTexture image="a.png" D3DRS_TEXTUREFACTOR="9e12"/>)",
         "out of range"},
        {"external entity",
         R"(<!DOCTYPE a [<!ENTITY x SYSTEM "file:///etc/passwd">]><tesuvoBaseTexture image="&x;"/>)",
         "malformed XML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BaseTextureDescription d = parseBaseTextureDescription(c.xml, "x.xml");
        EXPECT_FALSE(d.ok);
        EXPECT_TRUE(d.configs.empty());
        // Only a part of the message is compared, so the wording around it may change.
        EXPECT_TRUE(d.error.contains(c.reason)) << d.error.toStdString();
    }
    // A well-formed file without the element is read, with nothing in it.
    const BaseTextureDescription empty = parseBaseTextureDescription("<a/>", "x.xml");
    // ok does not promise a config, so code that calls configs.front() has to check for an empty
    // list first.
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.configs.empty());
}

TEST(BaseTextureDescription, LoadsFromTheFolderAndSaysWhyNot) {
    QTemporaryDir dir;
    QFile file(dir.filePath("grain.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<tesuvoBaseTexture image="grain.png"/>)");
    // Closing flushes QFile's buffer; until then the loader could find the file still empty.
    file.close();
    const BaseTextureDescription d = LoadBaseTextureFile(dir.path(), "grain.xml");
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.configs.front().image, "grain.png");
    const BaseTextureDescription missing = LoadBaseTextureFile(dir.path(), "missing.xml");
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.contains("cannot be read"));
}

}  // namespace
}  // namespace tesuvo::display

namespace tesuvo::display {
namespace {

TEST(BaseTextureDescription, EveryShippedDescriptionReadsAndNamesAPowerOfTwoPicture) {
    // TESUVO_SOURCE_DIR must expand to a string literal, since it is joined to the next one at
    // compile time.
    const QDir folder(TESUVO_SOURCE_DIR "/data/BaseTextures");
    const QStringList names = folder.entryList({"*.xml"}, QDir::Files, QDir::Name);
    // The list is exact and sorted by name, so a description added to the folder must be added
    // here as well.
    EXPECT_EQ(names, (QStringList{"canvas.xml", "dots.xml", "paper.xml"}));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const BaseTextureDescription d = LoadBaseTextureFile(folder.path(), name);
        ASSERT_TRUE(d.ok) << d.error.toStdString();
        ASSERT_EQ(d.configs.size(), 1u);
        const QImage picture(folder.filePath(d.configs.front().image));
        ASSERT_FALSE(picture.isNull());
        // A power of two has a single bit set, so 256 & 255 is 0, while 300 & 299 is 296. Zero
        // would pass too, but the null check above has ruled it out.
        for (const int side : {picture.width(), picture.height()})
            EXPECT_EQ(side & (side - 1), 0) << side;
    }
}

// Each side is rounded up on its own to a power of two: 300 x 200 becomes 512 x 256. If a rounded
// side passes 8192 or the device's limit, as 3000 does by becoming 4096 against 2048, the default
// size comes back for the whole picture.
TEST(BaseTextureDescription, APictureGetsOnePowerOfTwoTextureWithinTheLimits) {
    struct Case {
        int width, height, maxTexture;
        BaseTextureSize expected;
    };
    for (const Case& c : {
             // Each element names its type because a loop over a braced list cannot deduce one
             // from bare braces.
             Case{300, 200, 16384, {512, 256}},
             Case{256, 256, 16384, {256, 256}},
             Case{1, 1, 16384, {1, 1}},
             Case{8192, 10, 16384, {8192, 16}},
             Case{8193, 10, 16384, {}},  // 16384 wide: beyond 8192 whatever the device allows
             Case{9000, 9000, 16384, {}},
             Case{3000, 100, 2048, {}},  // beyond the device's largest texture
             Case{0, 100, 16384, {}},
         }) {
        const BaseTextureSize size = baseTextureSize(c.width, c.height, c.maxTexture);
        EXPECT_EQ(size.width, c.expected.width) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.expected.height) << c.width << "x" << c.height;
    }
}

TEST(BaseTextureDescription, TheMenuListsTheFirst201DescriptionsByName) {
    QTemporaryDir dir;
    for (int k = 0; k < 202; ++k) {
        // The number is padded to three digits, so that sorting by name equals sorting by number
        // and the one file left out is texture-201.xml.
        QFile file(dir.filePath(QString("texture-%1.xml").arg(k, 3, 10, QChar('0'))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Opening for writing is enough to create the file. It is there to show that other extensions
    // are passed over.
    QFile(dir.filePath("readme.txt")).open(QIODevice::WriteOnly);
    // The XML files are empty, so the listing goes by file name and does not depend on their
    // content.
    const QStringList names = listBaseTextureDescriptions(dir.path());
    ASSERT_EQ(names.size(), 201);
    EXPECT_EQ(names.front(), "texture-000.xml");
    EXPECT_EQ(names.back(), "texture-200.xml");
}

}  // namespace
}  // namespace tesuvo::display
