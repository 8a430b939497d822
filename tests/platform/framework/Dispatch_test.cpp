/*
 * Drives a control by name, the way an automation client does, and checks what crosses the border
 * in both directions. A call goes from the name to an id, then through the argument count and the
 * conversion to each declared type, and only then to the control's method. CSampleCtrl records the
 * calls it gets, so the tests can see the converted values, or that a refused call never arrived.
 * Text is UTF-8 outside and Windows-1252 inside. Events take the opposite path, from the control
 * to the sinks attached with AdviseEvents.
 */
#include "platform/framework/Dispatch.h"

#include <gtest/gtest.h>

#include "SampleControl.h"

namespace {

// Makes one call and checks its HRESULT here, so a test need only look at the result. A failure is
// reported with the name and the error's message; errorOut hands the error on to tests that
// examine it.
Variant Call(CSampleCtrl& c, const char* name, WORD flags, std::vector<Variant> args, HRESULT expected = S_OK,
             DispError* errorOut = nullptr) {
    Variant result;
    DispError error;
    HRESULT hr = c.InvokeByName(name, flags, args, &result, &error);
    EXPECT_EQ(hr, expected) << name << ": " << error.Message;
    if (errorOut != nullptr) *errorOut = error;
    return result;
}

TEST(Dispatch, NamesAreFoundInAnyCase) {
    CSampleCtrl c;
    for (const char* name : {"Repaint", "repaint", "REPAINT", "rEpAiNt"}) {
        DISPID id = 0;
        EXPECT_EQ(c.GetIDsOfNames(name, &id), S_OK);
        EXPECT_EQ(id, 47);
    }
    DISPID id = 0;
    EXPECT_EQ(c.GetIDsOfNames("Repaints", &id), DISP_E_UNKNOWNNAME);
    // A failed look-up overwrites the id, so a caller cannot go on with an old one by mistake.
    EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST(Dispatch, StringsCrossAsWindows1252InsideAndUtf8Outside) {
    CSampleCtrl c;
    // The bytes C3 A9 are é and become the single byte E9. The second argument is a character
    // Windows-1252 does not have, so it arrives as "?".
    Variant r = Call(c, "AddButton", DISPATCH_METHOD, {Variant::String("Caf\xC3\xA9"), Variant::String("\xE4\xB8\xAD")});
    EXPECT_EQ(r, Variant::I2(1));
    ASSERT_EQ(c.Calls.size(), 1u);
    EXPECT_EQ(c.Calls[0], "AddButton Caf\xE9|?");
    r = Call(c, "GetButtonTag", DISPATCH_METHOD, {Variant::String("\xC3\xA9")});
    EXPECT_EQ(r, Variant::String("tag of \xC3\xA9"));
}

TEST(Dispatch, StringsEndAtTheirFirstNul) {
    CSampleCtrl c;
    // The explicit length keeps the NUL and what follows it in the string; built from the literal
    // alone, it would already end at "missing" and test nothing.
    const std::string hidden("missing\0.bmp", 12);
    Call(c, "AddButton", DISPATCH_METHOD, {Variant::String(hidden), Variant::String(std::string("2,a\0.bmp,1,1", 13))});
    ASSERT_EQ(c.Calls.size(), 1u);
    EXPECT_EQ(c.Calls[0], "AddButton missing|2,a");
    // A property put too, and a value that becomes a string on the way.
    Call(c, "BitmapPath", DISPATCH_PROPERTYPUT, {Variant::String(std::string("/tmp\0/x", 7))});
    EXPECT_EQ(c.Path, "/tmp");
    EXPECT_EQ(Call(c, "BitmapPath", DISPATCH_PROPERTYGET, {}), Variant::String("/tmp"));
}

TEST(Dispatch, ArgumentsConvertAsAutomationDoes) {
    CSampleCtrl c;
    struct Case {
        Variant In;
        LONG Expected;
    };
    // Twice doubles its argument, so half of each result is the converted value. Halves round to
    // the even neighbour: 2.5 becomes 2 and gives 4, while 3.5 becomes 4 and gives 8. True is -1
    // in automation, hence -2, and "&H10" is hexadecimal 16, hence 32.
    const Case cases[] = {
        {Variant::String(" 21 "), 42},  {Variant::I2(-3), -6},         {Variant::Bool(true), -2},
        {Variant::R8(2.5), 4},          {Variant::R8(3.5), 8},         {Variant::String("1e2"), 200},
        {Variant::String("&H10"), 32},  {Variant::Empty(), 0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(Call(c, "Twice", DISPATCH_METHOD, {k.In}), Variant::I4(k.Expected)) << k.In.Describe();
    }
    // Booleans reach the control as TRUE/FALSE, whatever form they came in.
    Call(c, "SetButtonState", DISPATCH_METHOD, {Variant::String("b"), Variant::String("4"), Variant::String("True")});
    Call(c, "SetButtonState", DISPATCH_METHOD, {Variant::String("b"), Variant::R8(1), Variant::I4(0)});
    // The flag is logged as 1 for True and not as automation's -1, so code in the control can
    // compare it with TRUE.
    EXPECT_EQ(c.Calls.back(), "b 1 0");
    EXPECT_EQ(c.Calls[c.Calls.size() - 2], "b 4 1");
}

TEST(Dispatch, PropertiesGetAndPutWithConversionAndNotify) {
    CSampleCtrl c;
    Call(c, "bitmappath", DISPATCH_PROPERTYPUT, {Variant::I4(12)});
    EXPECT_EQ(c.Path, "12");
    Call(c, "AutoButtonBorder", DISPATCH_PROPERTYPUT, {Variant::I4(5)});
    // The 5 is stored as TRUE, not as 5, because the value passes through a boolean on its way in.
    EXPECT_EQ(c.Flag, TRUE);
    // One notification for each of the two puts so far, BitmapPath and AutoButtonBorder.
    EXPECT_EQ(c.ChangeCount, 2);
    EXPECT_EQ(Call(c, "AutoButtonBorder", DISPATCH_PROPERTYGET, {}), Variant::Bool(true));
    EXPECT_EQ(Call(c, "LabelFontSize", DISPATCH_PROPERTYGET, {}), Variant::I2(12));
    // A system colour has its top bit set and does not fit a positive LONG. It crosses as a
    // negative number with the same 32 bits, and comes back the same way.
    Call(c, "ForeColor", DISPATCH_PROPERTYPUT, {Variant::I4(LONG(0x80000008))});
    EXPECT_EQ(c.Fore, 0x80000008u);
    EXPECT_EQ(Call(c, "ForeColor", DISPATCH_PROPERTYGET, {}), Variant::I4(LONG(0x80000008)));
    Call(c, "BackColor", DISPATCH_PROPERTYPUT, {Variant::I4(0x123456)});
    EXPECT_EQ(c.GetBackColor(), 0x123456u);
    EXPECT_TRUE(c.IsModified());
    // A method with no arguments can be read like a property.
    EXPECT_EQ(Call(c, "Repaint", DISPATCH_PROPERTYGET, {}), Variant::Empty());
}

TEST(Dispatch, EachErrorIsToldApartWithAMessage) {
    CSampleCtrl c;
    struct Case {
        const char* Name;
        WORD Flags;
        std::vector<Variant> Args;
        HRESULT Expected;
        const char* InMessage;
    };
    // Messages are matched by a fragment, so their other wording may change. Arguments are counted
    // from 1 and named. "99999999999" is a number too large for 32 bits and 40000 is too large for
    // 16, so both overflow, whereas "ten" is no number at all and is a type mismatch.
    const std::vector<Case> cases = {
        {"NoSuchThing", DISPATCH_METHOD, {}, DISP_E_UNKNOWNNAME, "Unknown name: NoSuchThing"},
        {"AddButton", DISPATCH_METHOD, {Variant::String("a")}, DISP_E_BADPARAMCOUNT, "expected 2"},
        {"Twice", DISPATCH_METHOD, {Variant::String("ten")}, DISP_E_TYPEMISMATCH, "argument 1 (x)"},
        {"Twice", DISPATCH_METHOD, {Variant::String("99999999999")}, DISP_E_OVERFLOW, "Overflow"},
        {"SetButtonState", DISPATCH_METHOD, {Variant::String("b"), Variant::I4(40000), Variant::Bool(true)},
         DISP_E_OVERFLOW, "argument 2 (state)"},
        {"SetButtonState", DISPATCH_METHOD, {Variant::String("b"), Variant::I2(1), Variant::String("perhaps")},
         DISP_E_TYPEMISMATCH, "repaint"},
        {"ColorBits", DISPATCH_PROPERTYPUT, {Variant::I2(8)}, CTL_E_SETNOTSUPPORTED, "Set not supported"},
        {"Depth", DISPATCH_PROPERTYPUT, {Variant::I2(8)}, CTL_E_SETNOTSUPPORTED, "Depth"},
        {"hWnd", DISPATCH_PROPERTYPUT, {Variant::I4(1)}, CTL_E_SETNOTSUPPORTED, "hWnd"},
        {"LabelFontSize", DISPATCH_PROPERTYGET, {Variant::I2(1)}, DISP_E_BADPARAMCOUNT, "no arguments"},
        {"Repaint", DISPATCH_PROPERTYPUT, {Variant::I2(1)}, DISP_E_MEMBERNOTFOUND, "Member not found: Repaint"},
        {"CustomBitmap", DISPATCH_PROPERTYPUT, {Variant::I4(3)}, DISP_E_TYPEMISMATCH, "Type mismatch"},
    };
    for (const Case& k : cases) {
        DispError error;
        Call(c, k.Name, k.Flags, k.Args, k.Expected, &error);
        // Call has checked the returned code; this checks that the error object carries the same
        // one.
        EXPECT_EQ(error.Code, k.Expected);
        EXPECT_NE(error.Message.find(k.InMessage), std::string::npos) << k.Name << ": " << error.Message;
    }
    EXPECT_TRUE(c.Calls.empty());  // nothing reached the control
    DispError error;
    // Invoke takes an id directly, so an unknown id has to be caught here too, not only when names
    // are looked up. The result pointer may be null.
    EXPECT_EQ(c.Invoke(999, DISPATCH_METHOD, {}, nullptr, &error), DISP_E_MEMBERNOTFOUND);
}

TEST(Dispatch, ReadingAPictureGivesAPictureVariant) {
    CSampleCtrl c;
    Variant r = Call(c, "CustomBitmap", DISPATCH_PROPERTYGET, {});
    // An empty picture is still an object value, with a null pointer, and not an Empty variant.
    // Putting Empty is the way to clear it.
    EXPECT_EQ(r.vt, VT_DISPATCH);
    EXPECT_EQ(r.pdispVal, nullptr);
    Call(c, "CustomBitmap", DISPATCH_PROPERTYPUT, {Variant::Empty()});
    EXPECT_TRUE(c.Holder.IsEmpty());
}

TEST(Dispatch, VariantConversionsTable) {
    struct Case {
        Variant In;
        VARTYPE To;
        HRESULT Code;
        Variant Out;
    };
    // An empty string is not a number, though an Empty variant converts to 0. "12abc" fails
    // because the whole text must be used up, and "nan" is refused although common C parsers
    // accept it. -2.5 rounds to the even -2.
    const std::vector<Case> cases = {
        {Variant::Bool(true), VT_BSTR, S_OK, Variant::String("True")},
        {Variant::Bool(false), VT_I2, S_OK, Variant::I2(0)},
        {Variant::Bool(true), VT_I4, S_OK, Variant::I4(-1)},
        {Variant::I4(-7), VT_BSTR, S_OK, Variant::String("-7")},
        {Variant::String("false"), VT_BOOL, S_OK, Variant::Bool(false)},
        {Variant::String("TRUE"), VT_BOOL, S_OK, Variant::Bool(true)},
        {Variant::String("0"), VT_BOOL, S_OK, Variant::Bool(false)},
        {Variant::String("-32768"), VT_I2, S_OK, Variant::I2(-32768)},
        {Variant::String("32768"), VT_I2, DISP_E_OVERFLOW, {}},
        {Variant::String(""), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {Variant::String("12abc"), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {Variant::String("nan"), VT_R8, DISP_E_TYPEMISMATCH, {}},
        {Variant::R8(-2.5), VT_I2, S_OK, Variant::I2(-2)},
        {Variant::Dispatch(nullptr), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {Variant::Empty(), VT_BSTR, S_OK, Variant::String("")},
    };
    for (const Case& k : cases) {
        Variant out;
        EXPECT_EQ(VariantChangeType(&out, k.In, k.To), k.Code) << k.In.Describe() << " to " << k.To;
        // After a failure the table has no expected value, so the output is left unchecked.
        if (k.Code == S_OK) {
            EXPECT_EQ(out, k.Out) << k.In.Describe() << " gave " << out.Describe();
        }
    }
}

TEST(Events, SinksHearEachEventInOrderBeforeFireReturns) {
    CSampleCtrl c;
    std::vector<std::string> heard;
    DWORD first = c.AdviseEvents([&](DISPID id, const std::string& name, const std::vector<Variant>& args) {
        std::string line = std::to_string(id);
        line += ' ';
        line += name;
        for (const Variant& a : args) {
            line += ' ';
            line += a.Describe();
        }
        heard.push_back(line);
    });
    c.AdviseEvents([&](DISPID, const std::string& name, const std::vector<Variant>&) {
        heard.push_back(std::string("second ").append(name));
    });
    // The press fires two events, and the first reaches both sinks before the second begins. The
    // lines therefore alternate, with sinks in the order they were attached.
    c.Press("Pl\xE9");
    const std::vector<std::string> expected = {
        "1 ButtonDown BSTR \"Pl\xC3\xA9\" BSTR \"\"",
        "second ButtonDown",
        "3 ButtonMouseMove BSTR \"Pl\xC3\xA9\" BSTR \"\" I2 9",
        "second ButtonMouseMove",
    };
    EXPECT_EQ(heard, expected);
    EXPECT_TRUE(c.UnadviseEvents(first));
    // A cookie works once; taking the same sink away again reports failure and leaves the other
    // sink attached.
    EXPECT_FALSE(c.UnadviseEvents(first));
    heard.clear();
    c.Press("x");
    EXPECT_EQ(heard, (std::vector<std::string>{"second ButtonDown", "second ButtonMouseMove"}));
}

TEST(Events, ASinkMayDetachItselfWhileItRuns) {
    CSampleCtrl c;
    int calls = 0;
    DWORD cookie = 0;
    // The cookie is captured by reference because it gets its value only after the lambda has been
    // handed over; a copy would still be 0.
    cookie = c.AdviseEvents([&](DISPID, const std::string&, const std::vector<Variant>&) {
        ++calls;
        c.UnadviseEvents(cookie);
    });
    c.Press("a");
    // A press fires two events, so a count of 1 shows that the sink was gone before the second.
    // Firing must cope with its list of sinks changing in the middle of a call.
    EXPECT_EQ(calls, 1);
}

}  // namespace
