// Module resources: a folder's NAME.bmp files, found without regard to case.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/winuser.h"
#include "platform/wingdi.h"

namespace {

// Builds small bitmap files byte by byte, writes them to a temporary folder and loads that folder
// as a module, then looks bitmaps up by name. The two writers here put the low byte first, as the
// BMP format wants, and the 32-bit one is made of two 16-bit halves. Each test has its own folder,
// created before it and removed with all its files afterwards.
void Put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>& out, unsigned v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A 24-bit bottom-up bitmap file of one colour.
std::vector<unsigned char> SolidBmp(int widthPx, int heightPx, unsigned char r, unsigned char g, unsigned char b) {
    // Rows are padded to a multiple of four bytes: 2 pixels take 6 bytes and become 8, while 4
    // pixels take 12 and stay so.
    const unsigned rowBytes = (unsigned(widthPx) * 3 + 3) & ~3u;
    const unsigned bitsBytes = rowBytes * unsigned(heightPx);
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    // The size of the whole file: 14 bytes of file header, 40 of info header and the rows. For 3
    // by 6 pixels that is 54 + 72 = 126.
    Put32(out, 14 + 40 + bitsBytes);
    Put32(out, 0);
    Put32(out, 14 + 40);
    Put32(out, 40);
    Put32(out, unsigned(widthPx));
    Put32(out, unsigned(heightPx));
    Put16(out, 1);
    Put16(out, 24);
    // Six zero fields of four bytes complete the 40-byte header after the 16 written so far. Zero
    // compression means plain pixels.
    for (int i = 0; i < 6; ++i) Put32(out, 0);
    for (int y = 0; y < heightPx; ++y) {
        for (int x = 0; x < widthPx; ++x) {
            // The format stores blue first.
            out.push_back(b);
            out.push_back(g);
            out.push_back(r);
        }
        for (unsigned pad = unsigned(widthPx) * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    return out;
}

class ModuleResources : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests running at the same time out of each other's
        // folders.
        Folder = std::filesystem::temp_directory_path() /
                 ("tessel-module-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(Folder);
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }
    void Write(const std::string& name, const std::vector<unsigned char>& bytes) {
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement, before a test loads it.
        std::ofstream(Folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static SIZE SizeOf(HBITMAP bitmap) {
        BITMAP info{};
        // A handle that gives no information yields 0 by 0, which fails the size comparison.
        if (GetObject(bitmap, sizeof info, &info) == 0) return {};
        return SIZE{info.bmWidth, info.bmHeight};
    }
    std::filesystem::path Folder;
};

TEST_F(ModuleResources, FindsBitmapsInAnyCase) {
    Write("Play.BMP", SolidBmp(3, 6, 255, 0, 0));
    Write("stop.bmp", SolidBmp(2, 2, 0, 0, 255));
    const HINSTANCE module = LoadModule(Folder.string().c_str());
    ASSERT_TRUE(module);
    for (const char* name : {"play", "PLAY", "Play"}) {
        const HBITMAP bitmap = LoadBitmapA(module, name);
        ASSERT_TRUE(bitmap) << name;
        EXPECT_EQ(SizeOf(bitmap), (SIZE{3, 6}));
        const HDC dc = CreateCompatibleDC(nullptr);
        const HGDIOBJ previous = SelectObject(dc, bitmap);
        // The picture is one colour throughout, so this proves the channel order but not the order
        // of the rows.
        EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    const HBITMAP stop = LoadBitmapA(module, "STOP");
    EXPECT_EQ(SizeOf(stop), (SIZE{2, 2}));
    DeleteObject(stop);
    EXPECT_TRUE(FreeModule(module));
}

TEST_F(ModuleResources, NullForUnknownHandlesMissingNamesAndFilesThatDoNotConvert) {
    Write("text.bmp", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!'});
    std::vector<unsigned char> cut = SolidBmp(4, 4, 1, 2, 3);
    // The headers stay whole and still announce 102 bytes, but only 92 remain: the last row is 10
    // bytes short.
    cut.erase(cut.end() - 10, cut.end());
    Write("cut.bmp", cut);
    Write("empty.bmp", {});
    // The name matches, but it belongs to a directory.
    std::filesystem::create_directories(Folder / "folder.bmp");
    const HINSTANCE module = LoadModule(Folder.string().c_str());
    ASSERT_TRUE(module);
    for (const char* name : {"missing", "text", "cut", "empty", "folder", "", "..\\x", "a/b"}) {
        EXPECT_FALSE(LoadBitmapA(module, name)) << name;
    }
    EXPECT_FALSE(LoadBitmapA(module, nullptr));
    // A small number in place of a string pointer, the way Windows passes numeric resource ids. It
    // must be refused without being read as text.
    EXPECT_FALSE(LoadBitmapA(module, reinterpret_cast<LPCSTR>(std::uintptr_t(101))));
    EXPECT_FALSE(LoadBitmapA(nullptr, "text"));
    // A value that LoadModule did not return.
    EXPECT_FALSE(LoadBitmapA(HINSTANCE(0x1234u), "text"));
    EXPECT_TRUE(FreeModule(module));
    EXPECT_FALSE(FreeModule(module));
    // The file is valid and its folder still exists, so the failed load below can only come from
    // the handle.
    Write("late.bmp", SolidBmp(1, 1, 0, 0, 0));
    EXPECT_FALSE(LoadBitmapA(module, "late"));  // a freed handle stays unknown
    EXPECT_FALSE(LoadModule((Folder / "nothere").string().c_str()));
    EXPECT_FALSE(LoadModule(nullptr));
}

}  // namespace
