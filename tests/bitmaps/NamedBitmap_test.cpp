#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "BitmapTestSupport.h"
#include "tests/support/ControlFixture.h"

namespace {

using bitmaptest::BundleBytes;
using bitmaptest::PixelOf;
using bitmaptest::Rgb;

class NamedBitmapTest : public ControlFixture {
protected:
    void TearDown() override {
        if (Module) FreeModule(Module);
        ControlFixture::TearDown();
    }
    void UseModule() {
        Module = LoadModule(PathOf("module").c_str());
        ASSERT_TRUE(Module);
        Ctrl->hInstanceBitmapResource = LONG(Module.Value);
    }
    // Callers check, then load; with Carry::File the check's open is read by
    // the load, as AddButton does it.
    enum class Carry { Nothing, File };
    HBITMAP Load(const std::string& name, Carry carry = Carry::Nothing) {
        CFile opened;
        CFile* held = carry == Carry::File ? &opened : nullptr;
        HDC dc = Ctrl->GetDC();
        const HBITMAP b = Ctrl->NamedBitmapExists(name, held) ? Ctrl->LoadNamedBitmap(dc, name, held) : HBITMAP();
        Ctrl->ReleaseDC(dc);
        return b;
    }
    COLORREF ColourOfLoad(const std::string& name, Carry carry = Carry::Nothing) {
        const HBITMAP b = Load(name, carry);
        const COLORREF c = b ? PixelOf(b, 0, 0) : CLR_INVALID;
        DeleteObject(b);
        return c;
    }
    HINSTANCE Module;
};

TEST_F(NamedBitmapTest, TheBundleComesFirstThenTheFileThenTheModule) {
    WriteBytes("b.res", BundleBytes({{"both.bmp", tessel::test::BmpFile(Solid(2, 2, 0xFF0000))}}));
    WriteBmp("both.bmp", Solid(2, 2, 0x00FF00));
    WriteBmp("file.bmp", Solid(2, 2, 0x00FF00));
    WriteBmp("module/Both.bmp", Solid(2, 2, 0x0000FF));
    WriteBmp("module/File.bmp", Solid(2, 2, 0x0000FF));
    WriteBmp("module/Only.bmp", Solid(2, 2, 0x0000FF));
    UseModule();
    Ctrl->BitmapResource = PathOf("b.res");
    // Only the backslash separates the last part that the bundle and the module look for.
    EXPECT_EQ(ColourOfLoad(TempDir + "\\both.bmp"), Rgb(0xFF0000));
    EXPECT_EQ(ColourOfLoad(TempDir + "\\file.bmp"), Rgb(0x00FF00));
    // The request is in lower case and the module file is Only.bmp, so the module lookup ignores
    // case.
    EXPECT_EQ(ColourOfLoad(TempDir + "\\only.bmp"), Rgb(0x0000FF));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(NamedBitmapTest, ABundleEntryThatDoesNotConvertFallsThrough) {
    std::vector<std::uint8_t> broken = tessel::test::BmpFile(Solid(2, 2));
    // The 14-byte file header comes first, so byte 14 is the low byte of the info header's size
    // field. The entry is still found by name but cannot be converted.
    broken[14] = 99;  // no such header size
    // Only bad.bmp also exists on disk; gone.bmp has to pass the bundle and the file step before
    // the module serves it.
    WriteBytes("b.res", BundleBytes({{"bad.bmp", broken}, {"gone.bmp", broken}}));
    WriteBmp("bad.bmp", Solid(2, 2, 0x00FF00));
    WriteBmp("module/gone.bmp", Solid(2, 2, 0x0000FF));
    UseModule();
    Ctrl->BitmapResource = PathOf("b.res");
    EXPECT_EQ(ColourOfLoad(TempDir + "\\bad.bmp"), Rgb(0x00FF00));
    EXPECT_EQ(ColourOfLoad(TempDir + "\\gone.bmp"), Rgb(0x0000FF));
}

TEST_F(NamedBitmapTest, AModuleAnswersForEveryNameButServesOnlyWhatItHolds) {
    WriteBmp("module/Play.bmp", Solid(2, 2, 0xFF0000));
    WriteBmp("module/a.b.bmp", Solid(2, 2, 0x00FF00));
    WriteBmp("module/.bmp.bmp", Solid(2, 2, 0x0000FF));
    EXPECT_FALSE(Ctrl->NamedBitmapExists("c:\\art\\Play.bmp"));
    UseModule();
    EXPECT_TRUE(Ctrl->NamedBitmapExists("anything at all"));
    EXPECT_EQ(ColourOfLoad("c:\\art\\Play.bmp"), Rgb(0xFF0000));  // the resource Play
    EXPECT_EQ(ColourOfLoad("x\\A.B.BMP"), Rgb(0x00FF00));          // the resource a.b
    EXPECT_EQ(ColourOfLoad("c:\\.bmp"), Rgb(0x0000FF));            // ".bmp" passed whole
    // NamedBitmapExists says yes to this name too, so the null comes from the load itself.
    EXPECT_FALSE(Load("c:\\art\\missing.bmp"));
}

// What is on disk under the name decides between the file and the module:
// a folder or nothing at all leaves the name to the module; a file that is
// there, even one that cannot be read or is no regular file, is the answer,
// a bitmap or none.
TEST_F(NamedBitmapTest, WhatIsOnDiskUnderTheNameDecidesBetweenTheFileAndTheModule) {
    for (const char* name : {"Folder", "Fifo", "Locked", "Plain", "Absent"})
        WriteBmp(std::string("module/") + name + ".bmp", Solid(2, 2, 0x0000FF));
    std::filesystem::create_directories(PathOf("folder.bmp"));
    ASSERT_EQ(::mkfifo(PathOf("fifo.bmp").c_str(), 0600), 0);
    WriteBmp("locked.bmp", Solid(2, 2, 0x00FF00));
    ASSERT_EQ(::chmod(PathOf("locked.bmp").c_str(), 0), 0);
    const bool root = ::geteuid() == 0;  // root reads a file of mode 0 all the same
    WriteBmp("plain.bmp", Solid(2, 2, 0x00FF00));
    UseModule();
    struct Case {
        const char* Name;
        COLORREF Colour;
    };
    const Case cases[] = {
        {"folder.bmp", Rgb(0x0000FF)},
        {"fifo.bmp", CLR_INVALID},
        {"locked.bmp", root ? Rgb(0x00FF00) : CLR_INVALID},
        {"plain.bmp", Rgb(0x00FF00)},
        {"absent.bmp", Rgb(0x0000FF)},
        {"nofolder\\absent.bmp", Rgb(0x0000FF)},
    };
    for (const Carry carry : {Carry::Nothing, Carry::File}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (carry == Carry::File ? ", the check's open carried" : ""));
            // Twice: the second load finds the file's picture kept.
            EXPECT_EQ(ColourOfLoad(TempDir + "\\" + c.Name, carry), c.Colour);
            EXPECT_EQ(ColourOfLoad(TempDir + "\\" + c.Name, carry), c.Colour);
        }
    }
}

// The file an existence check opened is read by the load that follows, unless
// an error's box opened in between: the host may change the art from the box,
// and the load then reads the file as it is after it.
TEST_F(NamedBitmapTest, ACheckOpensTheFileItsLoadReadsUnlessTheHostRanInBetween) {
    WriteBytes("b.res", BundleBytes({{"other.bmp", tessel::test::BmpFile(Solid(2, 2, 0x0000FF))}}));
    WriteBmp("a.bmp", Solid(2, 6, 0xFF0000));
    Ctrl->BitmapPath = TempDir;
    Ctrl->BitmapResource = "b.res";
    Ctrl->StartForm("Main");
    ASSERT_EQ(Ctrl->AddButton("A", "2,a.bmp,0,0"), 1);  // opens the bundle, reads a.bmp
    EXPECT_EQ(PixelOf(Ctrl->RecordByName("a")->Bitmap, 0, 0), Rgb(0xFF0000));

    // The bundle's image let go, its next reading opens its file again; the
    // file gone, that reading opens a box, from which the host puts other art
    // in a.bmp's place.
    GlobalFree(Ctrl->BundleImage);
    Ctrl->BundleImage = nullptr;
    std::filesystem::remove(PathOf("b.res"));
    WriteBmp("green.bmp", Solid(2, 6, 0x00FF00));
    SetMessageBoxPresenter([this](MessageBoxRequest& box) {
        Messages.push_back(box.Text);
        std::filesystem::rename(PathOf("green.bmp"), PathOf("a.bmp"));
        box.Close(IDOK);
    });
    ASSERT_EQ(Ctrl->AddButton("B", "2,a.bmp,0,0"), 1);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(PixelOf(Ctrl->RecordByName("b")->Bitmap, 0, 0), Rgb(0x00FF00));
}

TEST_F(NamedBitmapTest, AButtonTakesItsStripFromTheModule) {
    WriteBmp("module/Play.bmp", Solid(10, 30, 0xFF0000));
    UseModule();
    Ctrl->BitmapPath = "C:\\art";  // a drive the host never mapped
    Ctrl->StartForm("Main");
    ASSERT_EQ(Ctrl->AddButton("Play", "2,Play.bmp,0,0"), 1);
    SymbolRecord* r = Ctrl->RecordByName("play");
    EXPECT_EQ(BitmapSize(r->Bitmap), (SIZE{10, 30}));
    // The height is that of one frame: a third of the strip's 30 rows.
    EXPECT_EQ(r->Height, 10);
    // A name the module lacks still counts as served: no message, no strip.
    ASSERT_EQ(Ctrl->AddButton("Stop", "2,Stop.bmp,0,0"), 1);
    EXPECT_FALSE(Ctrl->RecordByName("stop")->Bitmap);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(NamedBitmapTest, APictureStripIsTheBackColourUnderThePicture) {
    Ctrl->SetBackColor(0x00336699);  // OLE_COLOR 0x00BBGGRR
    const HBITMAP plain = Ctrl->PictureStrip(6, 9);
    ASSERT_TRUE(plain);
    EXPECT_EQ(BitmapSize(plain), (SIZE{6, 9}));
    // The far corner of a 6 by 9 strip, so the fill must reach the last pixel.
    EXPECT_EQ(PixelOf(plain, 5, 8), COLORREF(0x00336699));
    DeleteObject(plain);

    WriteBmp("pic.bmp", Solid(2, 2, 0xFF0000));
    Ctrl->CustomBitmap.SetPictureDispatch(IPictureDisp::FromBitmapFile(PathOf("pic.bmp")));
    ASSERT_FALSE(Ctrl->CustomBitmap.IsEmpty());
    const HBITMAP drawn = Ctrl->PictureStrip(6, 9);
    EXPECT_EQ(PixelOf(drawn, 0, 0), Rgb(0xFF0000));  // scaled over the whole strip
    EXPECT_EQ(PixelOf(drawn, 5, 8), Rgb(0xFF0000));
    DeleteObject(drawn);

    EXPECT_FALSE(Ctrl->PictureStrip(0, 5));
    EXPECT_FALSE(Ctrl->PictureStrip(100000, 100000));  // beyond the platform's limits
}

TEST_F(NamedBitmapTest, ThePathRuleTreatsDrivesAndSlashesAsAbsolute) {
    Ctrl->BitmapPath = "C:\\art";
    EXPECT_EQ(Ctrl->ApplyBitmapPath("a.bmp"), "C:\\art\\a.bmp");
    // A drive letter is enough to count as absolute, even with no slash after it.
    EXPECT_EQ(Ctrl->ApplyBitmapPath("D:a.bmp"), "D:a.bmp");
    EXPECT_EQ(Ctrl->ApplyBitmapPath("/srv/a.bmp"), "/srv/a.bmp");
    EXPECT_EQ(Ctrl->ApplyBitmapPath(" /srv/a.bmp"), "C:\\art\\ /srv/a.bmp");  // callers trim first
    Ctrl->BitmapPath = "";
    EXPECT_EQ(Ctrl->ApplyBitmapPath("a.bmp"), "a.bmp");
}

}  // namespace
