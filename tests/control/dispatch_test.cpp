// The automation surface of the control, reached as a host reaches it (by name
// and dispatch id through Invoke), and the bitmaps and palettes a host hands
// over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "control/Dispatch.h"
#include "tests/support/ControlFixture.h"

namespace {

// ---- The surface -------------------------------------------------------------

struct SurfaceEntry {
    // Id and Name must each lead to the same dispatch entry, and Kind must match that entry
    // exactly, so a read-only property listed as plain P fails.
    DISPID Id;
    const char* Name;
    DispKind Kind;
};

constexpr DispKind P = DispKind::Property;
constexpr DispKind R = DispKind::ReadOnlyProperty;
constexpr DispKind M = DispKind::Method;

// The expected surface, written out apart from the map it is compared with. Positive ids run from
// 1 to 51 without a gap and the negative ones are stock control ids. A row added here also changes
// the totals of 26 and 29 checked below.
const SurfaceEntry Surface[] = {
    {1, "BitmapPath", P},          {2, "Wallpaper", P},
    {3, "AutoButtonBorder", P},    {4, "ShowToolTip", P},
    {5, "BitmapResource", P},      {6, "LabelAlignHorz", P},
    {7, "LabelAlignVert", P},      {8, "LabelFontBold", P},
    {9, "LabelFontItalic", P},     {10, "LabelFontName", P},
    {11, "LabelFontSize", P},      {12, "LabelForeColor", P},
    {13, "LabelMarginHorz", P},    {14, "LabelMarginVert", P},
    {15, "LabelShadow", P},        {16, "LabelShadowColor", P},
    {17, "CustomColorPalette", P}, {18, "BorderHighlightColor", P},
    {19, "BorderShadowColor", P},  {20, "ToggleButtonBorder", P},
    {21, "hInstanceBitmapResource", P},
    {22, "ColorBits", R},          {23, "CustomBitmap", P},
    {-501, "BackColor", P},        {-513, "ForeColor", P},
    {-515, "hWnd", R},
    {24, "StartForm", M},          {25, "OpenForm", M},
    {26, "AddButton", M},          {27, "EndForm", M},
    {28, "SetButtonGroup", M},     {29, "SetButtonState", M},
    {30, "SetButtonOn", M},        {31, "GetButtonOn", M},
    {32, "GetButtonState", M},     {33, "RepaintLastButton", M},
    {34, "SetButtonToolTip", M},   {35, "SetButtonTag", M},
    {36, "GetButtonTag", M},       {37, "SetButtonLabel", M},
    {38, "ResetControl", M},       {39, "SetButtonXY", M},
    {40, "GetButtonX", M},         {41, "MoveControl", M},
    {42, "GetButtonY", M},         {43, "DrawLine", M},
    {44, "GetControlWidth", M},    {45, "GetControlHeight", M},
    {46, "PressButton", M},        {47, "Repaint", M},
    {48, "SetCustomBitmapHandle", M}, {49, "ChangeButtonBitmap", M},
    {50, "SetCustomColorPaletteHandle", M}, {51, "SetCustomColorPalette", M},
    {-552, "AboutBox", M},
};

std::string Upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& c : s) c = char(std::toupper((unsigned char)c));
    return s;
}
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower((unsigned char)c));
    return s;
}

TEST(DispatchTable, HoldsExactlyTheSurfaceAndFindsEveryNameInAnyCase) {
    const DispatchMap& map = TesselDispatchMap();
    // The ids in Surface are distinct, so an equal size together with a successful lookup of every
    // row leaves no room for an extra entry in the map.
    EXPECT_EQ(map.Entries().size(), std::size(Surface));
    int properties = 0, methods = 0;
    for (const SurfaceEntry& s : Surface) {
        const DispEntry* e = map.Find(s.Id);
        ASSERT_NE(e, nullptr) << s.Name;
        EXPECT_EQ(e->Name, s.Name);
        EXPECT_EQ(e->Kind, s.Kind) << s.Name;
        (s.Kind == M ? methods : properties) += 1;
        for (const std::string& spelling : {std::string(s.Name), Upper(s.Name), Lower(s.Name)}) {
            // The id starts at 0, which no row uses, so a lookup that returns S_OK without writing
            // the id fails the next check.
            DISPID id = 0;
            EXPECT_EQ(map.GetIDsOfNames(spelling, &id), S_OK) << spelling;
            EXPECT_EQ(id, s.Id) << spelling;
        }
    }
    // Read-only properties count as properties: 24 rows marked P and 2 marked R make 26.
    EXPECT_EQ(properties, 26);
    EXPECT_EQ(methods, 29);
    DISPID id = 0;
    // The name is a real one, Repaint, with a letter added, so matching by prefix would be caught.
    // A failed lookup must also overwrite the 0 in id with DISPID_UNKNOWN.
    EXPECT_EQ(map.GetIDsOfNames("Repaints", &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST(DispatchTable, DeclaresParametersTypesAndStockAttributes) {
    const DispatchMap& map = TesselDispatchMap();
    // Id 29 is SetButtonState. Its parameters are checked by position, because callers pass
    // arguments in this order and each is converted to the type declared at its place.
    const DispEntry* state = map.Find(29);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->Type, AutoType::I2);
    ASSERT_EQ(state->Params.size(), 3u);
    EXPECT_EQ(state->Params[0].Name, "ButtonName");
    EXPECT_EQ(state->Params[0].Type, AutoType::String);
    EXPECT_EQ(state->Params[1].Name, "state");
    EXPECT_EQ(state->Params[1].Type, AutoType::I2);
    EXPECT_EQ(state->Params[2].Name, "repaint");
    EXPECT_EQ(state->Params[2].Type, AutoType::Bool);

    const DispEntry* move = map.Find(39);
    ASSERT_EQ(move->Params.size(), 3u);
    EXPECT_EQ(move->Params[1].Type, AutoType::I4);
    EXPECT_EQ(map.Find(36)->Type, AutoType::String);   // GetButtonTag
    EXPECT_EQ(map.Find(40)->Type, AutoType::I4);       // GetButtonX
    EXPECT_EQ(map.Find(24)->Type, AutoType::Void);     // StartForm
    // A property with an enumerated value carries the name of its enumeration in TypeName, while
    // Type stays the plain integer it travels as: LabelFontName is I2 and enumLabelFontName at
    // once. The names must equal those that TesselEnumerations lists.
    EXPECT_EQ(map.Find(6)->TypeName, "enumLabelAlignHorz");
    EXPECT_EQ(map.Find(7)->TypeName, "enumLabelAlignVert");
    EXPECT_EQ(map.Find(10)->TypeName, "enumLabelFontName");
    EXPECT_EQ(map.Find(10)->Type, AutoType::I2);
    EXPECT_EQ(map.Find(23)->Type, AutoType::Picture);
    EXPECT_EQ(map.Find(-515)->Type, AutoType::OleHandle);

    // The two stock colours differ: BackColor is bindable and asks before an edit, ForeColor is
    // not bindable.
    const DispEntry* back = map.Find(DISPID_BACKCOLOR);
    EXPECT_EQ(back->Type, AutoType::OleColor);
    EXPECT_TRUE(back->Bindable);
    EXPECT_TRUE(back->RequestEdit);
    EXPECT_FALSE(map.Find(DISPID_FORECOLOR)->Bindable);
}

TEST(DispatchTable, EnumerationsHoldTheirConstants) {
    const std::vector<TypeLibEnum>& enums = TesselEnumerations();
    ASSERT_EQ(enums.size(), 3u);
    EXPECT_EQ(enums[0].Name, "enumLabelAlignHorz");
    EXPECT_EQ(enums[1].Name, "enumLabelAlignVert");
    EXPECT_EQ(enums[2].Name, "enumLabelFontName");
    EXPECT_EQ(enums[0].Constants[1].Name, "LabelAlignHorzCenter");
    EXPECT_EQ(enums[1].Constants[2].Name, "LabelAlignVertRight");
    ASSERT_EQ(enums[2].Constants.size(), 15u);
    // Font constants are numbered by position, 0 to 14, so inserting one in the middle would shift
    // the value of each constant after it.
    for (std::size_t i = 0; i < enums[2].Constants.size(); ++i) EXPECT_EQ(enums[2].Constants[i].Value, LONG(i));
    EXPECT_EQ(enums[2].Constants[7].Name, "LabelFontMSSansSerif");
    EXPECT_EQ(enums[2].Constants[14].Name, "LabelFontWingdings");
}

// ---- Calls through Invoke ----------------------------------------------------

class DispatchTest : public ControlFixture {
protected:
    // A failed call marks the test as failed but does not stop it; the caller then gets whatever
    // result holds. The error text is printed with the failure.
    Variant Get(const char* name) {
        Variant result;
        DispError error;
        EXPECT_EQ(Ctrl->InvokeByName(name, DISPATCH_PROPERTYGET, {}, &result, &error), S_OK) << error.Message;
        return result;
    }
    // Unlike Get and Call, this returns the status unchecked, so a test can expect a refusal. It
    // passes null for result and error, which the dispatch has to accept.
    HRESULT Put(const char* name, const Variant& value) {
        return Ctrl->InvokeByName(name, DISPATCH_PROPERTYPUT, {value}, nullptr, nullptr);
    }
    Variant Call(const char* name, const std::vector<Variant>& args = {}) {
        Variant result;
        DispError error;
        EXPECT_EQ(Ctrl->InvokeByName(name, DISPATCH_METHOD, args, &result, &error), S_OK) << error.Message;
        return result;
    }
};

TEST_F(DispatchTest, MethodsForwardArgumentsAndResults) {
    // Strip stacks one frame per colour, so this file is 12 wide and 3 x 6 = 18 high.
    WriteBmp("play.bmp", Strip(12, 6, {0xFF0000, 0x00FF00, 0x0000FF}));
    EXPECT_EQ(Put("bitmappath", Variant::String(TempDir)), S_OK);
    // StartForm is declared Void, so its result is the empty variant and not a zero.
    EXPECT_EQ(Call("STARTFORM", {Variant::String("Main")}), Variant::Empty());
    // The third field of the description is the x position: the 10 given here is what GetButtonX
    // returns below.
    EXPECT_EQ(Call("AddButton", {Variant::String("Play"), Variant::String("2,play.bmp,10,4")}), Variant::I2(1));
    EXPECT_EQ(Call("EndForm"), Variant::I2(1));
    // The form was started as Main and is opened as main, so form names are matched without regard
    // to case.
    EXPECT_EQ(Call("OpenForm", {Variant::String("main")}), Variant::I2(1));
    EXPECT_EQ(Call("SetButtonTag", {Variant::String("Play"), Variant::String("Grüße")}), Variant::I2(1));
    // The tag crosses as Windows-1252 inside and comes back as UTF-8.
    EXPECT_EQ(Call("GetButtonTag", {Variant::String("play")}), Variant::String("Grüße"));
    EXPECT_EQ(Call("GetButtonX", {Variant::String("Play")}), Variant::I4(10));
    // The 0 returned is not the new state, since the next call reads back 1.
    EXPECT_EQ(Call("SetButtonState", {Variant::String("Play"), Variant::I2(1), Variant::Bool(false)}), Variant::I2(0));
    EXPECT_EQ(Call("GetButtonState", {Variant::String("Play")}), Variant::I2(1));
    EXPECT_EQ(Call("GetControlWidth"), Variant::I2(200));
    // A string where a number is declared converts as automation converts.
    EXPECT_EQ(Call("SetButtonXY", {Variant::String("Play"), Variant::String("20"), Variant::I4(3)}), Variant::I2(1));
    EXPECT_EQ(Call("GetButtonY", {Variant::String("Play")}), Variant::I4(3));
    // AddButton takes two arguments and gets one. The count is refused with its own status, even
    // when the caller passes null for both result and error.
    EXPECT_EQ(Ctrl->InvokeByName("AddButton", DISPATCH_METHOD, {Variant::String("x")}, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
}

TEST_F(DispatchTest, PersistedPropertiesReadWriteAndMarkTheControlModified) {
    // These are the values of a fresh control, read before any put. The expected variants fix the
    // type as well as the number: the font size is I2, the margin I4, and a colour crosses as I4.
    EXPECT_EQ(Get("LabelFontSize"), Variant::I2(12));
    EXPECT_EQ(Get("LabelMarginHorz"), Variant::I4(5));
    EXPECT_EQ(Get("BorderShadowColor"), Variant::I4(0x808080));
    EXPECT_EQ(Get("ShowToolTip"), Variant::Bool(false));

    struct Case {
        const char* Name;
        Variant Value;
    };
    // The cases mix strings, a boolean, both integer widths and colours, so each conversion is
    // used in both directions. The -7 shows that a negative margin is stored as given and not
    // clamped.
    const Case cases[] = {
        {"BitmapPath", Variant::String("C:\\art")},
        {"AutoButtonBorder", Variant::Bool(true)},
        {"LabelAlignHorz", Variant::I2(2)},
        {"LabelFontName", Variant::I2(13)},
        {"LabelMarginVert", Variant::I4(-7)},
        {"LabelShadowColor", Variant::I4(0x123456)},
        {"hInstanceBitmapResource", Variant::I4(77)},
        {"ForeColor", Variant::I4(0x0000FF)},
    };
    for (const Case& c : cases) {
        // The flag is cleared before each put; otherwise the mark left by the previous case would
        // satisfy the check.
        Ctrl->SetModifiedFlag(FALSE);
        EXPECT_EQ(Put(c.Name, c.Value), S_OK) << c.Name;
        EXPECT_TRUE(Ctrl->IsModified()) << c.Name;
        EXPECT_EQ(Get(c.Name), c.Value) << c.Name;
    }
    // Get passes through the same dispatch as Put, so an error in both directions could cancel
    // out. Reading the members directly shows that the values arrived in the control itself.
    EXPECT_EQ(Ctrl->BitmapPath, "C:\\art");
    EXPECT_EQ(Ctrl->AutoButtonBorder, TRUE);
    EXPECT_EQ(Ctrl->ForeColor, 0x0000FF);

    // BackColor is tested apart from the table because its value is also read through GetBackColor
    // instead of a member.
    Ctrl->SetModifiedFlag(FALSE);
    EXPECT_EQ(Put("BackColor", Variant::I4(0x00FF00)), S_OK);
    EXPECT_EQ(Ctrl->GetBackColor(), OLE_COLOR(0x00FF00));
    EXPECT_TRUE(Ctrl->IsModified());
}

TEST_F(DispatchTest, ReadOnlyPropertiesRefuseASetAndChangeNothing) {
    // 32 is the depth of the display this fixture uses by default; PaletteDisplayTest overrides it
    // and gets 8.
    EXPECT_EQ(Get("ColorBits"), Variant::I2(32));
    const Variant window = Get("hWnd");
    EXPECT_EQ(window, Variant::I4(LONG(Ctrl->m_hWnd.Value)));
    DispError error;
    // The put goes to InvokeByName directly because the error text is wanted, which Put discards.
    // The 8 differs from the real 32, so a write that slipped through would show in the second
    // read.
    EXPECT_EQ(Ctrl->InvokeByName("colorbits", DISPATCH_PROPERTYPUT, {Variant::I2(8)}, nullptr, &error),
              CTL_E_SETNOTSUPPORTED);
    EXPECT_FALSE(error.Message.empty());
    EXPECT_EQ(Put("HWND", Variant::I4(5)), CTL_E_SETNOTSUPPORTED);
    EXPECT_EQ(Get("ColorBits"), Variant::I2(32));
    EXPECT_EQ(Get("hWnd"), window);
}

TEST_F(DispatchTest, CustomBitmapIsKeptButReadsBackAsTheNullPicture) {
    WriteBmp("pic.bmp", Solid(4, 4, 0xFF0000));
    const LPPICTUREDISP picture = IPictureDisp::FromBitmapFile(PathOf("pic.bmp"));
    ASSERT_TRUE(picture);
    Ctrl->SetModifiedFlag(FALSE);
    EXPECT_EQ(Put("CustomBitmap", Variant::Dispatch(picture)), S_OK);
    EXPECT_TRUE(Ctrl->IsModified());
    // The comparison is by identity: the control holds the very picture it was given, not a copy.
    EXPECT_EQ(Ctrl->CustomBitmap.GetPictureDispatch(), picture);
    const Variant read = Get("CustomBitmap");
    // The result must still have the dispatch type with a null pointer inside, which is different
    // from an empty variant.
    EXPECT_EQ(read.vt, VT_DISPATCH);
    EXPECT_EQ(read.pdispVal, nullptr);
}

TEST_F(DispatchTest, WallpaperPutRunsTheWallpaperHandler) {
    WriteBmp("wall.bmp", Solid(200, 100, 0x00FF00));
    Ctrl->BitmapPath = TempDir;
    Ctrl->SetModifiedFlag(FALSE);
    EXPECT_EQ(Put("Wallpaper", Variant::String("wall.bmp")), S_OK);
    // The wallpaper's handler, not the common one, ran: it keeps the full path
    // and composes the background from the picture.
    EXPECT_EQ(Ctrl->Wallpaper, TempDir + "\\wall.bmp");
    EXPECT_TRUE(Ctrl->IsModified());
    EXPECT_TRUE(Ctrl->ComposedBackground);
}

TEST_F(DispatchTest, EventsReachTheSinkWithAnEmptyButtonIndex) {
    WriteBmp("play.bmp", Strip(12, 6, {0xFF0000, 0x00FF00, 0x0000FF}));
    Ctrl->BitmapPath = TempDir;
    Call("StartForm", {Variant::String("Main")});
    Call("AddButton", {Variant::String("Play"), Variant::String("2,play.bmp,10,4")});
    Call("OpenForm", {Variant::String("Main")});
    Call("PressButton", {Variant::String("Play")});
    Pump();
    ASSERT_FALSE(Events.empty());
    // The event is searched for by name, since other events may have been recorded before it.
    const auto press = std::find_if(Events.begin(), Events.end(), [](const FiredEvent& e) { return e.Name == "ButtonPress"; });
    ASSERT_NE(press, Events.end());
    EXPECT_EQ(press->Id, 4);
    ASSERT_EQ(press->Args.size(), 2u);
    EXPECT_EQ(press->Args[0], Variant::String("Play"));
    // The index is passed as an empty string, not left out and not sent as an empty variant.
    EXPECT_EQ(press->Args[1], Variant::String(""));
}

// ---- Bitmaps handed over -----------------------------------------------------

class CustomBitmapTest : public DispatchTest {
protected:
    // The override has to call the base version itself. Every handle still in HostBitmaps is
    // deleted here, so a test that deletes one earlier must also take it off the list.
    void TearDown() override {
        for (HBITMAP b : HostBitmaps) DeleteObject(b);
        DispatchTest::TearDown();
    }
    // A bitmap the host owns: widthPx x heightPx of one colour.
    HBITMAP HostBitmap(int widthPx, int heightPx, COLORREF color) {
        HDC screen = CreateCompatibleDC(HDC());
        HBITMAP bitmap = CreateCompatibleBitmap(screen, widthPx, heightPx);
        // A bitmap can be drawn on only while it is selected into a context, and it must be
        // selected out again before the context goes, or it could not be selected elsewhere or
        // deleted.
        const HGDIOBJ previous = SelectObject(screen, bitmap);
        HBRUSH brush = CreateSolidBrush(color);
        // The right and bottom edges of a RECT are exclusive, so these values cover the whole
        // bitmap.
        const RECT all{0, 0, widthPx, heightPx};
        FillRect(screen, &all, brush);
        DeleteObject(brush);
        SelectObject(screen, previous);
        DeleteDC(screen);
        HostBitmaps.push_back(bitmap);
        return bitmap;
    }
    // GetObjectType returns 0 for a handle whose object has been deleted, so a released bitmap can
    // be told from a live one without touching its contents.
    static bool Alive(HBITMAP bitmap) { return GetObjectType(bitmap) == OBJ_BITMAP; }
    // The lookup is not limited to buttons: a form's name returns the form's record, which a later
    // test relies on.
    SymbolRecord* Button(const char* name) { return Ctrl->RecordByName(name); }
    std::vector<HBITMAP> HostBitmaps;
};

TEST_F(CustomBitmapTest, TheCopyGoesToTheNextButtonOnly) {
    // The file's strip is 8 by 12 and the host's bitmap 20 by 30, so the size alone tells which of
    // the two a button received.
    WriteBmp("file.bmp", Strip(8, 4, {0x111111, 0x222222, 0x333333}));
    Ctrl->BitmapPath = TempDir;
    const HBITMAP host = HostBitmap(20, 30, RGB(255, 0, 0));
    EXPECT_EQ(Call("SetCustomBitmapHandle", {Variant::I4(LONG(host.Value))}), Variant::I2(0));
    ASSERT_TRUE(Ctrl->HostBitmapCopy);
    // The control must make its own copy, because the host stays free to delete its bitmap at any
    // time.
    EXPECT_NE(Ctrl->HostBitmapCopy, host);
    EXPECT_EQ(BitmapSize(Ctrl->HostBitmapCopy), (SIZE{20, 30}));

    Ctrl->StartForm("Main");
    EXPECT_EQ(Ctrl->AddButton("A", "2,file.bmp,0,0"), 1);
    EXPECT_EQ(Ctrl->AddButton("B", "2,file.bmp,30,0"), 1);
    // A takes the copy whatever file it names and is cut into three frames of it.
    EXPECT_FALSE(Ctrl->HostBitmapCopy);
    EXPECT_EQ(BitmapSize(Button("A")->Bitmap), (SIZE{20, 30}));
    // The copy is cut into three frames from top to bottom: 30 / 3 gives a height of 10, while the
    // width stays 20.
    EXPECT_EQ(Button("A")->Width, 20);
    EXPECT_EQ(Button("A")->Height, 10);
    EXPECT_EQ(BitmapSize(Button("B")->Bitmap), (SIZE{8, 12}));
    // The host still owns its bitmap and its picture.
    ASSERT_TRUE(Alive(host));
    HDC dc = CreateCompatibleDC(HDC());
    const HGDIOBJ previous = SelectObject(dc, Button("A")->Bitmap);
    // Row 25 lies in the third frame, rows 20 to 29, so the copy holds the host's colour down to
    // its last part.
    EXPECT_EQ(GetPixel(dc, 5, 25), RGB(255, 0, 0));
    SelectObject(dc, previous);
    DeleteDC(dc);
}

TEST_F(CustomBitmapTest, ANewHandOverReplacesTheWaitingCopyAndZeroOrADeadHandleLeavesNone) {
    const HBITMAP first = HostBitmap(4, 6, RGB(1, 2, 3));
    const HBITMAP second = HostBitmap(10, 12, RGB(4, 5, 6));
    Ctrl->SetCustomBitmapHandle(LONG(first.Value));
    // The handle is remembered because the control forgets it on the next hand-over, and only the
    // old value can show that the copy was deleted and not leaked.
    const HBITMAP firstCopy = Ctrl->HostBitmapCopy;
    Ctrl->SetCustomBitmapHandle(LONG(second.Value));
    EXPECT_FALSE(Alive(firstCopy));
    EXPECT_EQ(BitmapSize(Ctrl->HostBitmapCopy), (SIZE{10, 12}));

    const HBITMAP secondCopy = Ctrl->HostBitmapCopy;
    Ctrl->SetCustomBitmapHandle(0);
    EXPECT_FALSE(Ctrl->HostBitmapCopy);
    EXPECT_FALSE(Alive(secondCopy));

    // Handles that are no live bitmap: a deleted one, a palette, a made-up value.
    const HBITMAP gone = HostBitmap(3, 3, RGB(0, 0, 0));
    DeleteObject(gone);
    // The bitmap is already deleted, so it is taken off the list to keep TearDown from deleting it
    // again. It is the last one added, which makes pop_back right.
    HostBitmaps.pop_back();
    LOGPALETTE logPalette{};
    logPalette.palVersion = 0x300;
    logPalette.palNumEntries = 1;
    const HPALETTE palette = CreatePalette(&logPalette);
    for (LONG handle : {LONG(gone.Value), LONG(palette.Value), LONG(0x7FFF1234)}) {
        // Each round first puts a valid copy in place. Without it the member would be null already
        // and the check after the bad handle would prove nothing.
        Ctrl->SetCustomBitmapHandle(LONG(first.Value));
        Ctrl->SetCustomBitmapHandle(handle);
        EXPECT_FALSE(Ctrl->HostBitmapCopy) << handle;
    }
    DeleteObject(palette);
}

TEST_F(CustomBitmapTest, ChangeButtonBitmapTakesTheCopyOnlyForAnEmptyName) {
    WriteBmp("old.bmp", Strip(8, 4, {0x111111, 0x222222, 0x333333}));
    WriteBmp("new.bmp", Strip(8, 4, {0x0000FF, 0x0000FF, 0x0000FF}));
    Ctrl->BitmapPath = TempDir;
    Ctrl->StartForm("Main");
    Ctrl->AddButton("A", "2,old.bmp,0,0");
    Ctrl->OpenForm("Main");
    // The host's bitmap has the size of the file strips, 8 by 12, so the checks below compare
    // handles where they must tell the copy from a loaded file.
    const HBITMAP host = HostBitmap(8, 12, RGB(0, 255, 0));
    Ctrl->SetCustomBitmapHandle(LONG(host.Value));
    const HBITMAP copy = Ctrl->HostBitmapCopy;

    // A file name: the file is loaded (any case, spaces trimmed) and the copy keeps waiting.
    const HBITMAP old = Button("A")->Bitmap;
    EXPECT_EQ(Call("ChangeButtonBitmap", {Variant::String("a"), Variant::String("  NEW.BMP ")}), Variant::I2(0));
    EXPECT_FALSE(Alive(old));
    EXPECT_EQ(BitmapSize(Button("A")->Bitmap), (SIZE{8, 12}));
    EXPECT_EQ(Ctrl->HostBitmapCopy, copy);

    // The empty name: the waiting copy becomes the strip.
    Ctrl->ChangeButtonBitmap("A", "");
    // The waiting copy itself moves to the button, with no second copy made. The button then owns
    // it, so the waiting slot has to be cleared or the bitmap would have two owners.
    EXPECT_EQ(Button("A")->Bitmap, copy);
    EXPECT_FALSE(Ctrl->HostBitmapCopy);
    Pump();

    // The empty name with no copy waiting: a picture strip of the button's whole strip size.
    Ctrl->ChangeButtonBitmap("A", "");
    // The copy was the button's strip by now, so replacing the strip deletes it.
    EXPECT_FALSE(Alive(copy));
    EXPECT_EQ(BitmapSize(Button("A")->Bitmap), (SIZE{8, 12}));

    // A file that no source serves leaves the button without a strip.
    Ctrl->ChangeButtonBitmap("A", "missing.bmp");
    EXPECT_FALSE(Button("A")->Bitmap);
    // Messages are run once more while the button has no strip, a state its handling has to cope
    // with.
    Pump();
}

TEST_F(CustomBitmapTest, ChangeButtonBitmapOfAnUnknownNameOrAFormChangesNothing) {
    WriteBmp("old.bmp", Strip(8, 4, {0x111111, 0x222222, 0x333333}));
    Ctrl->BitmapPath = TempDir;
    Ctrl->StartForm("Main");
    Ctrl->AddButton("A", "2,old.bmp,0,0");
    const HBITMAP strip = Button("A")->Bitmap;
    Ctrl->SetCustomBitmapHandle(LONG(HostBitmap(8, 12, RGB(0, 0, 9)).Value));
    const HBITMAP copy = Ctrl->HostBitmapCopy;
    // The 0 says nothing by itself, because a successful change returns 0 too. That nothing
    // changed is shown by the checks on the strip and on the waiting copy.
    EXPECT_EQ(Ctrl->ChangeButtonBitmap("Nobody", ""), 0);
    EXPECT_EQ(Ctrl->ChangeButtonBitmap(" A", ""), 0);  // the name is not trimmed
    // Main names an existing record, but a form's, so finding the name is not enough to let it
    // take the copy.
    EXPECT_EQ(Ctrl->ChangeButtonBitmap("Main", ""), 0);
    EXPECT_EQ(Button("A")->Bitmap, strip);
    EXPECT_EQ(Ctrl->HostBitmapCopy, copy);
    EXPECT_FALSE(Button("Main")->Bitmap);
    EXPECT_TRUE(Messages.empty());
}

// ---- Palettes ----------------------------------------------------------------

HPALETTE MakePalette(COLORREF color) {
    LOGPALETTE logPalette{};
    logPalette.palVersion = 0x300;
    // LOGPALETTE has room for one entry in the structure itself, so a palette of one colour needs
    // no extra memory. More entries would need a larger block.
    logPalette.palNumEntries = 1;
    logPalette.palPalEntry[0] = PALETTEENTRY{GetRValue(color), GetGValue(color), GetBValue(color), 0};
    return CreatePalette(&logPalette);
}

// The palette SelectPaintPalette puts into dc; dc is left as it was.
HPALETTE PaintPaletteOf(CTesselCtrl& ctrl, HDC dc) {
    // SelectPaintPalette returns the palette that was in dc before. Selecting that one back
    // restores dc and returns the palette it displaces, which is the answer. A null return means
    // there is nothing to put back, and null is passed on.
    const HPALETTE previous = ctrl.SelectPaintPalette(dc);
    if (!previous) return nullptr;
    return SelectPalette(dc, previous, FALSE);
}

class PaletteDisplayTest : public DispatchTest {
protected:
    // The palette tests need a display of 8 bits per pixel, since at the default depth no DIB
    // palette is built.
    platform::DisplaySettings Display() const override {
        platform::DisplaySettings display;
        display.BitsPerPixel = 8;
        return display;
    }
    // An 8-bit file whose colour table holds colors.
    void WriteIndexedBmp(const std::string& name, const std::vector<std::uint32_t>& colors) {
        tessel::test::DibSpec spec;
        spec.WidthPx = 2;
        spec.HeightPx = 3;
        spec.BitCount = 8;
        spec.Palette = colors;
        // Six pixels for 2 x 3, each an index of 0 or 1, so colors must hold at least two entries.
        spec.Pixels = {0, 1, 1, 0, 0, 1};
        WriteBmp(name, spec);
    }
};

TEST_F(PaletteDisplayTest, TheHostPaletteGoesBeforeTheDibPalette) {
    EXPECT_EQ(Get("ColorBits"), Variant::I2(8));
    WriteIndexedBmp("pal.bmp", {0x102030, 0x405060});
    Ctrl->BitmapPath = TempDir;
    EXPECT_EQ(Call("SetCustomColorPalette", {Variant::String("PAL.bmp")}), Variant::I2(0));
    EXPECT_TRUE(Ctrl->CustomColorPalette);
    ASSERT_NE(Ctrl->DibPalette, nullptr);
    // The handle is kept so that the checks below can tell that painting returns to this same
    // palette and not to one built anew.
    const HPALETTE dibPalette = HPALETTE(*Ctrl->DibPalette);

    HDC dc = Ctrl->GetDC();
    EXPECT_EQ(PaintPaletteOf(*Ctrl, dc), dibPalette);
    const HPALETTE host = MakePalette(RGB(9, 9, 9));
    EXPECT_EQ(Call("SetCustomColorPaletteHandle", {Variant::I4(LONG(host.Value))}), Variant::I2(0));
    // A palette is taken over as it is, unlike a bitmap, which is copied. From here on the control
    // owns it and deletes it, so the test must not.
    EXPECT_EQ(Ctrl->HostPalette, host);
    EXPECT_EQ(PaintPaletteOf(*Ctrl, dc), host);
    // Zero deletes the host's palette; painting falls back to the DIB palette.
    Ctrl->SetCustomColorPaletteHandle(0);
    EXPECT_FALSE(Ctrl->HostPalette);
    EXPECT_NE(GetObjectType(host), OBJ_PAL);
    EXPECT_EQ(PaintPaletteOf(*Ctrl, dc), dibPalette);
    Ctrl->ReleaseDC(dc);

    // Activation realizes the DIB palette and leaves the window's context as it was.
    Ctrl->SendMessage(WM_ACTIVATE, 1, 0);
    Pump();
}

TEST_F(PaletteDisplayTest, TheSamePaletteHandedOverAgainIsKept) {
    const HPALETTE host = MakePalette(RGB(1, 2, 3));
    Ctrl->SetCustomColorPaletteHandle(LONG(host.Value));
    // Handing over the palette already held must not run the usual replacement, which deletes the
    // old palette: that would destroy the one just given.
    Ctrl->SetCustomColorPaletteHandle(LONG(host.Value));
    EXPECT_EQ(Ctrl->HostPalette, host);
    EXPECT_EQ(GetObjectType(host), OBJ_PAL);
    // A second palette replaces it and the first is deleted.
    const HPALETTE other = MakePalette(RGB(4, 5, 6));
    Ctrl->SetCustomColorPaletteHandle(LONG(other.Value));
    EXPECT_NE(GetObjectType(host), OBJ_PAL);
    EXPECT_EQ(Ctrl->HostPalette, other);
}

TEST_F(PaletteDisplayTest, OnlyALivePaletteIsTakenSoNoOtherObjectIsDeletedLater) {
    HDC screen = CreateCompatibleDC(HDC());
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 2);
    DeleteDC(screen);
    // The handle is live but belongs to a bitmap, so the type has to be checked and not just
    // whether the object exists.
    Ctrl->SetCustomColorPaletteHandle(LONG(bitmap.Value));
    EXPECT_FALSE(Ctrl->HostPalette);
    // Resetting gives the control an occasion to release what it holds. DeleteObject accepts
    // objects of several kinds, so a bitmap stored as a palette would be destroyed here.
    Ctrl->ResetControl();
    EXPECT_EQ(GetObjectType(bitmap), OBJ_BITMAP);
    DeleteObject(bitmap);
}

TEST_F(PaletteDisplayTest, AFileNoSourceServesLeavesThePalettesAlone) {
    Ctrl->BitmapPath = TempDir;
    Ctrl->SetCustomColorPalette("none.bmp");
    // The flag and the palette must agree: a failed load may not leave the flag set with no
    // palette behind it.
    EXPECT_FALSE(Ctrl->CustomColorPalette);
    EXPECT_EQ(Ctrl->DibPalette, nullptr);
}

// The file here is a valid 8-bit bitmap with a colour table, like the one that yields a palette in
// PaletteDisplayTest, so the depth of the display decides the outcome. The flag stays false as
// well, although the file exists.
TEST_F(DispatchTest, OnATrueColourDisplayTheDibPaletteIsNeverBuilt) {
    tessel::test::DibSpec spec;
    spec.WidthPx = 1;
    spec.HeightPx = 1;
    spec.BitCount = 8;
    spec.Palette = {0x102030};
    spec.Pixels = {0};
    WriteBmp("pal.bmp", spec);
    Ctrl->BitmapPath = TempDir;
    Ctrl->SetCustomColorPalette("pal.bmp");
    EXPECT_FALSE(Ctrl->CustomColorPalette);
    EXPECT_EQ(Ctrl->DibPalette, nullptr);
}

}  // namespace
