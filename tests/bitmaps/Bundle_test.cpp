/*
 * Checks how the control serves named bitmaps from one bundle file in place of loose .bmp files.
 * The tests write bundles, sound or damaged, name one in BitmapResource and let the first button
 * definition or NamedBitmapExists call open it. What follows rests on state kept in the control:
 * BundleOpened, the index that FindBundleEntry searches, and BundleImage, which holds the bytes
 * until the first OpenForm. After that a load reads the file again but still goes by the index.
 * Results are judged by a button's top-left pixel and by the exact list of messages.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "BitmapTestSupport.h"
#include "tests/support/ControlFixture.h"

namespace {

using bitmaptest::BundleBytes;
using bitmaptest::BundleItem;
using bitmaptest::PixelOf;
using bitmaptest::Rgb;

class BundleTest : public ControlFixture {
protected:
    // A one-colour strip image of 4 x 12 pixels, as a whole .bmp file.
    static std::vector<std::uint8_t> Image(std::uint32_t rgb, int heightPx = 12) {
        // At the default height a type 2 button gets three frames of 4 x 4 pixels, all of one
        // colour, so one pixel identifies the picture.
        return tessel::test::BmpFile(Solid(4, heightPx, rgb));
    }
    void WriteBundle(const std::string& name, const std::vector<BundleItem>& items) {
        WriteBytes(name, BundleBytes(items));
    }
    // Defines a button from name in a new form and returns its record.
    SymbolRecord* Define(const std::string& button, const std::string& bitmap) {
        // A form is started only while FormCounter is 0. Later calls add to the form already
        // begun, which lets a test force another load after OpenForm.
        if (Ctrl->FormCounter == 0) Ctrl->StartForm("Form");
        Ctrl->AddButton(button, "2," + bitmap + ",0,0");
        return Ctrl->RecordByName(button);
    }
    COLORREF ColourOf(const std::string& button) {
        SymbolRecord* r = Ctrl->RecordByName(button);
        // CLR_INVALID covers both a missing record and a button without a bitmap, so a failed load
        // shows up as a wrong colour instead of a null access.
        return r && r->Bitmap ? PixelOf(r->Bitmap, 0, 0) : CLR_INVALID;
    }
};

TEST_F(BundleTest, IsHeldInMemoryUntilTheFirstOpenForm) {
    WriteBundle("b.res", {{"PLAY.BMP", Image(0xFF0000)}, {"stop.bmp", Image(0x00FF00)}});
    Ctrl->BitmapPath = TempDir;
    Ctrl->BitmapResource = "b.res";
    Define("Play", "play.bmp");
    EXPECT_TRUE(Ctrl->BundleOpened);
    EXPECT_TRUE(Ctrl->BundleImage);
    EXPECT_EQ(Ctrl->BitmapResource, TempDir + "\\b.res");  // the resolved name, for the host to read
    EXPECT_EQ(ColourOf("Play"), Rgb(0xFF0000));

    // While held, the file itself is not needed.
    std::filesystem::rename(PathOf("b.res"), PathOf("away.res"));
    // No loose stop.bmp was written, so with the bundle renamed the green pixel has to come from
    // BundleImage.
    Define("Stop", "stop.bmp");
    EXPECT_EQ(ColourOf("Stop"), Rgb(0x00FF00));
    EXPECT_TRUE(Messages.empty());

    // From the first OpenForm on, each load reads the file again: its current contents.
    Ctrl->OpenForm("Form");
    EXPECT_FALSE(Ctrl->BundleImage);
    // Names, order and image sizes stay as they were, so the length and the old index still fit.
    // The new colour alone tells a fresh read from stale bytes.
    WriteBundle("b.res", {{"PLAY.BMP", Image(0x0000FF)}, {"stop.bmp", Image(0x00FF00)}});
    Define("Again", "PLAY.bmp");
    EXPECT_EQ(ColourOf("Again"), Rgb(0x0000FF));
    EXPECT_FALSE(Ctrl->BundleImage);  // released again after the load
    EXPECT_TRUE(Messages.empty());
}

TEST_F(BundleTest, TheReReadUsesTheStoredNameAsItStands) {
    // A relative BitmapPath: joined twice, the name would point at art\art\b.res.
    std::filesystem::create_directories(PathOf("art"));
    WriteBundle("art/b.res", {{"play.bmp", Image(0xFF0000)}});
    WriteBmp("art/other.bmp", Solid(4, 12, 0x00FF00));
    const std::filesystem::path previous = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is put back before the checks. An
    // ASSERT between the two changes could return early and leave it changed for later tests.
    std::filesystem::current_path(TempDir);
    Ctrl->BitmapPath = "art";
    Ctrl->BitmapResource = "b.res";
    Define("First", "play.bmp");
    Ctrl->OpenForm("Form");
    Define("Second", "play.bmp");
    Define("Third", "other.bmp");  // not in the bundle: from the file
    std::filesystem::current_path(previous);
    // The streamed part is evaluated on failure alone, so front() is not called on an empty list.
    EXPECT_TRUE(Messages.empty()) << Messages.front();
    EXPECT_EQ(Ctrl->BitmapResource, "art\\b.res");
    EXPECT_EQ(ColourOf("Second"), Rgb(0xFF0000));
    EXPECT_EQ(ColourOf("Third"), Rgb(0x00FF00));
}

TEST_F(BundleTest, EntryNamesMatchTheLastPartOfTheNameInAnyCase) {
    WriteBundle("b.res", {{"PLAY.BMP", Image(0xFF0000)}, {"stop", Image(0x00FF00)}});
    platform::SetDrive('C', TempDir);
    Ctrl->BitmapResource = PathOf("b.res");
    // No loose .bmp is written in this test, so a true answer must come from the index.
    EXPECT_TRUE(Ctrl->NamedBitmapExists("play.bmp"));
    EXPECT_TRUE(Ctrl->NamedBitmapExists("c:\\art\\Play.bmp"));
    EXPECT_FALSE(Ctrl->NamedBitmapExists("stop.bmp"));  // the entry lacks the extension
    EXPECT_FALSE(Ctrl->NamedBitmapExists("art/play.bmp"));  // only the backslash separates
    EXPECT_TRUE(Messages.empty());
}

TEST_F(BundleTest, TheFirstEntryOfANameWins) {
    WriteBundle("b.res", {{"Twice.bmp", Image(0xFF0000)}, {"TWICE.BMP", Image(0x0000FF)}});
    Ctrl->BitmapResource = PathOf("b.res");
    Define("T", "twice.bmp");
    EXPECT_EQ(ColourOf("T"), Rgb(0xFF0000));
}

TEST_F(BundleTest, AnEmptyBundleOpens) {
    WriteBundle("empty.res", {});
    ASSERT_EQ(std::filesystem::file_size(PathOf("empty.res")), 12u);
    Ctrl->BitmapResource = PathOf("empty.res");
    // An absent name is an ordinary false. The call still opens the bundle, and an index without
    // entries is no error.
    EXPECT_FALSE(Ctrl->NamedBitmapExists("x.bmp"));
    EXPECT_TRUE(Ctrl->BundleOpened);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(BundleTest, RefusalsReportAndSwitchTheBundleOff) {
    std::vector<std::uint8_t> wrongMagic = BundleBytes({{"a.bmp", Image(0xFF0000)}});
    wrongMagic[0] = 'X';
    std::vector<std::uint8_t> longer = BundleBytes({{"a.bmp", Image(0xFF0000)}});
    longer.push_back(0);
    WriteBytes("magic.res", wrongMagic);
    // Seven bytes end inside the 12-byte header, so this is a read error although the first two
    // bytes are right.
    WriteBytes("short.res", {'R', 'G', 0, 0, 12, 0, 0});
    WriteBytes("longer.res", longer);
    std::filesystem::create_directories(PathOf("dir.res"));
    struct Case {
        std::string Resource;
        std::string Message;
    };
    const Case cases[] = {
        {PathOf("none.res"), "Cannot find file: " + PathOf("none.res")},
        {PathOf("dir.res"), "Cannot find file: " + PathOf("dir.res")},
        {PathOf("short.res"), "Error in reading file: " + PathOf("short.res")},
        {PathOf("magic.res"), "Invalid Resource file: " + PathOf("magic.res")},
        {PathOf("longer.res"), "Resource file length does not match header info"},
    };
    for (const Case& c : cases) {
        // An earlier case must not leave its state or messages to the next one, so the reset comes
        // before the new name is set.
        Ctrl->ResetControl();
        Messages.clear();
        Ctrl->BitmapResource = c.Resource;
        EXPECT_FALSE(Ctrl->NamedBitmapExists("a.bmp")) << c.Resource;
        EXPECT_EQ(Messages, std::vector<std::string>{c.Message});
        // A refusal at the first opening empties the name. The same length message at a later
        // re-read leaves it set.
        EXPECT_EQ(Ctrl->BitmapResource, "") << c.Resource;
        EXPECT_FALSE(Ctrl->BundleOpened) << c.Resource;
        EXPECT_FALSE(Ctrl->BundleImage) << c.Resource;
    }
}

TEST_F(BundleTest, ALengthChangeAfterOpenFormFallsThroughToFiles) {
    WriteBundle("b.res", {{"a.bmp", Image(0xFF0000)}});
    // The loose file shares the entry's name but is green: red shows that the bundle is asked
    // first, green that the file stepped in.
    WriteBmp("a.bmp", Solid(4, 12, 0x00FF00));
    Ctrl->BitmapPath = TempDir;
    Ctrl->BitmapResource = "b.res";
    Define("First", "a.bmp");
    EXPECT_EQ(ColourOf("First"), Rgb(0xFF0000));
    Ctrl->OpenForm("Form");
    // The taller image makes a longer bundle. It comes from the same helper as the accepted ones,
    // so the complaint is about the difference from what the first opening recorded.
    WriteBundle("b.res", {{"a.bmp", Image(0xFF0000, 24)}});
    Define("Second", "a.bmp");
    EXPECT_EQ(Messages, std::vector<std::string>{"Resource file length does not match header info"});
    EXPECT_EQ(ColourOf("Second"), Rgb(0x00FF00));  // from the file
    EXPECT_EQ(Ctrl->BitmapResource, TempDir + "\\b.res");  // the bundle stays on
}

TEST_F(BundleTest, AVanishedBundleIsReportedAtTheReRead) {
    WriteBundle("b.res", {{"a.bmp", Image(0xFF0000)}});
    Ctrl->BitmapResource = PathOf("b.res");
    Define("First", "a.bmp");
    Ctrl->OpenForm("Form");
    std::filesystem::remove(PathOf("b.res"));
    Define("Second", "a.bmp");
    EXPECT_EQ(Messages, std::vector<std::string>{"Cannot find file: " + PathOf("b.res")});
    // Unlike a changed length, a missing file switches the bundle off.
    EXPECT_EQ(Ctrl->BitmapResource, "");
}

TEST_F(BundleTest, EntriesOutsideTheDataAreaOrTooSmallAreNotIndexed) {
    const std::vector<std::uint8_t> image = Image(0xFF0000);
    const auto size = std::uint32_t(image.size());
    // Five images fill a data area of 5 * size bytes. The second entry ends at 4 * size + 1 +
    // size, one byte too far. For the fourth, 0xFFFFFFFF + 16 is 15 in 32 bits, so a check of the
    // plain sum would let it in.
    WriteBundle("b.res", {
                             {"good.bmp", image},
                             {"past.bmp", image, size, 4 * size + 1},           // runs past the area by one
                             {"far.bmp", image, std::nullopt, 0xFFFFFFF0u},       // starts past it
                             {"wrap.bmp", image, 0xFFFFFFFFu, 16u},               // wraps around
                             {"tiny.bmp", image, 20u, std::nullopt},              // no room for a header
                         });
    WriteBmp("past.bmp", Solid(4, 12, 0x00FF00));
    Ctrl->BitmapPath = TempDir;
    Ctrl->BitmapResource = "b.res";
    // This call builds the index. FindBundleEntry does not open the bundle, so without it the null
    // results below would prove nothing.
    EXPECT_TRUE(Ctrl->NamedBitmapExists("good.bmp"));
    EXPECT_NE(Ctrl->FindBundleEntry("good.bmp"), nullptr);
    for (const char* name : {"past.bmp", "far.bmp", "wrap.bmp", "tiny.bmp"})
        EXPECT_EQ(Ctrl->FindBundleEntry(name), nullptr) << name;
    Define("Past", "past.bmp");
    EXPECT_EQ(ColourOf("Past"), Rgb(0x00FF00));  // served by the file instead
    EXPECT_TRUE(Messages.empty());
}

// The smallest entry indexed holds the 14-byte file header and a 12-byte core
// header; one byte less is left out.
TEST_F(BundleTest, TheSmallestIndexableEntryBesideOneAByteShorter) {
    const std::vector<std::uint8_t> image = Image(0xFF0000);
    WriteBundle("b.res", {{"least.bmp", image, 26u, std::nullopt}, {"short.bmp", image, 25u, std::nullopt}});
    Ctrl->BitmapResource = PathOf("b.res");
    // The answer does not matter here; the call is made to open the bundle.
    Ctrl->NamedBitmapExists("x.bmp");
    ASSERT_TRUE(Ctrl->BundleOpened);
    const BundleEntry* least = Ctrl->FindBundleEntry("least.bmp");
    ASSERT_NE(least, nullptr);
    // Size is the 26 bytes the entry declares, not the length of the image passed with it.
    EXPECT_EQ(least->Size, 26u);
    EXPECT_EQ(Ctrl->FindBundleEntry("short.bmp"), nullptr);
}

TEST_F(BundleTest, ANameFieldWithoutANulIsCutAt39Bytes) {
    const std::string full40(40, 'n');
    WriteBundle("b.res", {{full40, Image(0xFF0000)}});
    Ctrl->BitmapResource = PathOf("b.res");
    Ctrl->NamedBitmapExists("x.bmp");
    EXPECT_NE(Ctrl->FindBundleEntry(std::string(39, 'n')), nullptr);
    // The stored name lost its last byte, but the name asked for is not shortened, so the two no
    // longer match.
    EXPECT_EQ(Ctrl->FindBundleEntry(full40), nullptr);
}

TEST_F(BundleTest, TablesPastTheEndOfAShortFileAreNotRead) {
    // A header that claims 1000 entries in a file of 12 bytes (A = 12, B = 0).
    WriteBytes("lie.res", {'R', 'G', 0xE8, 0x03, 12, 0, 0, 0, 0, 0, 0, 0});
    Ctrl->BitmapResource = PathOf("lie.res");
    EXPECT_FALSE(Ctrl->NamedBitmapExists("a.bmp"));
    // The false count is no ground for refusal: the bundle opens without a message and has no
    // entry to find.
    EXPECT_TRUE(Ctrl->BundleOpened);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(BundleTest, ANewResourceNameDoesNotRebuildTheIndex) {
    WriteBundle("one.res", {{"a.bmp", Image(0xFF0000)}});
    WriteBundle("two.res", {{"b.bmp", Image(0x00FF00)}});
    Ctrl->BitmapResource = PathOf("one.res");
    EXPECT_TRUE(Ctrl->NamedBitmapExists("a.bmp"));
    // While BundleOpened is set, lookups keep using the index of one.res, whatever the name says.
    Ctrl->BitmapResource = PathOf("two.res");
    EXPECT_FALSE(Ctrl->NamedBitmapExists("b.bmp"));
    EXPECT_TRUE(Ctrl->NamedBitmapExists("a.bmp"));
    Ctrl->ResetControl();  // after a reset the next check opens anew
    EXPECT_TRUE(Ctrl->NamedBitmapExists("b.bmp"));
}

TEST_F(BundleTest, ResetReleasesTheImageAndTheIndex) {
    WriteBundle("b.res", {{"a.bmp", Image(0xFF0000)}});
    Ctrl->BitmapResource = PathOf("b.res");
    ASSERT_TRUE(Ctrl->NamedBitmapExists("a.bmp"));
    ASSERT_TRUE(Ctrl->BundleImage);
    Ctrl->ResetControl();
    EXPECT_FALSE(Ctrl->BundleImage);
    EXPECT_FALSE(Ctrl->BundleOpened);
    // The reset keeps BitmapResource, yet this lookup gives null, because it searches the index
    // without opening the file.
    EXPECT_EQ(Ctrl->FindBundleEntry("a.bmp"), nullptr);
}

}  // namespace
