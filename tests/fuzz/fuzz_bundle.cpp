// A bundle file through OpenBundle and BundleBitmap of each entry, then once
// more through the re-read that follows an OpenForm.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzControl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Harness& h = fuzz::Instance();
    h.Reset();
    const fuzz::EndOfInput end;
    h.Ctrl.BitmapResource = h.WriteFile("input.res", data, size);
    if (!h.Ctrl.NamedBitmapExists("probe.bmp") && !h.Ctrl.BundleOpened) return 0;

    std::vector<std::string> names;
    for (const BundleEntry* head : h.Ctrl.BundleIndex)
        for (const BundleEntry* e = head; e; e = e->Next) names.push_back(e->Name);
    HDC dc = h.Ctrl.GetDC();
    for (const std::string& name : names)
        if (const HBITMAP b = h.Ctrl.LoadNamedBitmap(dc, "c:\\x\\" + name)) DeleteObject(b);
    h.Ctrl.OpenForm("none");  // releases the image: the next load reads the file again
    for (std::size_t i = 0; i < names.size() && i < 4; ++i)
        if (const HBITMAP b = h.Ctrl.LoadNamedBitmap(dc, names[i])) DeleteObject(b);
    h.Ctrl.ReleaseDC(dc);
    return 0;
}
