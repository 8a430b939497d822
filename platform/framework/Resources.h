// The module's own resources: string table, dialog templates, bitmaps and icons
// (as packed DIBs: a BITMAPINFOHEADER, colour table and bits, as a .bmp file
// holds them after its file header), and type libraries. The module registers
// them at start-up; the framework finds them by id.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/Guid.h"
#include "platform/wingdi.h"

struct DialogTemplate;
class CTypeLib;

void AfxRegisterString(UINT id, std::string text);
// The string; false (and text unchanged) when there is none.
BOOL AfxLoadString(UINT id, std::string& text);
std::string AfxLoadString(UINT id);  // "" when there is none

void AfxRegisterDialogTemplate(UINT id, const DialogTemplate& dialog);
const DialogTemplate* AfxFindDialogTemplate(UINT id);

void AfxRegisterBitmapResource(UINT id, std::vector<BYTE> packedDib);
void AfxRegisterIconResource(UINT id, std::vector<BYTE> packedDib);
const std::vector<BYTE>* AfxFindBitmapResource(UINT id);
const std::vector<BYTE>* AfxFindIconResource(UINT id);
// A device bitmap of the resource, owned by the caller; null when absent or damaged.
HBITMAP AfxLoadBitmapResource(UINT id);
HBITMAP AfxLoadIconBitmap(UINT id);

// Type library resources (TYPELIB id).
void AfxRegisterTypeLibResource(UINT id, std::shared_ptr<CTypeLib> library);
std::shared_ptr<CTypeLib> AfxFindTypeLibResource(UINT id);
// The type library resource whose library id is libId, or null.
std::shared_ptr<CTypeLib> AfxFindTypeLibById(const GUID& libId);

// Forgets every registered resource (tests).
void AfxClearResources();
