// Dialogs: templates in dialog units, laid out with the dialog font's base
// units, drawn in a pop-up window and run modally.
//
// A dialog unit is a quarter of the font's average character width across and
// an eighth of its height down. The items are drawn by the dialog window itself:
// static text, a static icon and push buttons; a left click released on a push
// button sends the dialog WM_COMMAND with the button's id, and IDOK ends it.
//
// DoModal hands the open dialog to the host's presenter and then runs a modal
// loop until EndDialog. The headless presenter prints "dialog: CAPTION" to
// standard error and clicks the OK button by injecting the mouse; when that does
// not close the dialog (no OK button, or something covers it) it ends it with IDOK.
// A presenter that leaves the dialog open hands it to the modal loop; a loop that
// finds nothing left to wait for (a virtual clock, nothing pending) ends it with
// IDCANCEL rather than hang.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/framework/GdiObjects.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/Wnd.h"

constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr int IDC_STATIC = -1;

enum class DialogItemKind { StaticText, StaticIcon, PushButton };

struct DialogItem {
    DialogItemKind Kind = DialogItemKind::StaticText;
    int Id = IDC_STATIC;
    int X = 0, Y = 0, Cx = 0, Cy = 0;  // dialog units
    DWORD Style = 0;
    std::string Text;                  // Windows-1252
    UINT IconId = 0;                   // StaticIcon: an icon resource
};

struct DialogTemplate {
    DWORD Style = 0;
    std::string Caption;
    int X = 0, Y = 0, Cx = 0, Cy = 0;  // dialog units
    std::string FontName = "MS Sans Serif";
    int FontPoints = 8;
    std::vector<DialogItem> Items;
};

// The dialog font's base units in pixels.
struct DialogBaseUnits {
    int X = 0;
    int Y = 0;
};

class CDialog;
class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CDialog* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};

// The host's presenter: called with the open, laid-out and painted dialog.
using DialogPresenter = std::function<void(CDialog& dialog)>;
void SetDialogPresenter(DialogPresenter presenter);  // empty restores the default
void DefaultDialogPresenter(CDialog& dialog);
// Captions of the dialogs shown so far (UTF-8), oldest first.
const std::vector<std::string>& AfxDialogCaptions();

class CDialog : public CWnd {
public:
    // A template registered as a dialog resource (Resources.h).
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(const DialogTemplate& dialog, CWnd* parent = nullptr);
    ~CDialog() override;

    // Shows the dialog and returns the EndDialog result: IDOK when the OK button
    // closed it, -1 when the template is missing or the window cannot be made.
    virtual std::intptr_t DoModal();
    void EndDialog(int result);
    bool IsOpen() const { return Open; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* dx);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Layout, valid from DoModal until the dialog closes (and after, for tests).
    const DialogTemplate& Template() const { return Dialog; }
    DialogBaseUnits BaseUnits() const { return Units; }
    // An item's rectangle in the dialog's client coordinates, pixels.
    RECT ItemRect(std::size_t index) const;
    // The rectangle of the item with this id in screen coordinates; false when none.
    BOOL GetItemScreenRect(int id, RECT* rect) const;
    // Client-area origin of the items (below the caption, inside the frame).
    POINT ClientOrigin() const { return Origin; }
    // Converts dialog units to pixels with the base units.
    RECT MapDialogRect(int x, int y, int cx, int cy) const;

protected:
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;
    // The window's style and caption; property pages show their child template
    // as a pop-up with their caption.
    virtual DWORD PopupStyle() const;
    virtual std::string PopupCaption() const;

    DialogTemplate Dialog;
    bool HaveTemplate = false;
    CWnd* Parent = nullptr;

private:
    void Layout();
    int HitItem(POINT client) const;

    DialogBaseUnits Units;
    POINT Origin;
    SIZE WindowSize;
    CFont Font;
    bool Open = false;
    int Result = -1;
    int PressedItem = -1;
};

// A property page: a child-style template with a caption string. OnProperties
// of a control shows its pages through DoModal, framed as a pop-up.
class COlePropertyPage : public CDialog {
public:
    COlePropertyPage(UINT templateId, UINT captionId);
    ~COlePropertyPage() override;
    std::string GetCaption() const { return Caption; }
    // The objects the page edits (the control whose verb opened it).
    void SetObjects(std::vector<CCmdTarget*> objects) { Objects = std::move(objects); }
    const std::vector<CCmdTarget*>& GetObjects() const { return Objects; }
    void DoDataExchange(CDataExchange* dx) override;
    // Times DDP_PostProcessing ran (tests).
    int PostProcessingCount = 0;

protected:
    DWORD PopupStyle() const override;
    std::string PopupCaption() const override;

private:
    std::string Caption;
    std::vector<CCmdTarget*> Objects;
};

// Completes a page's data exchange: applies what the DDP_ calls gathered. The
// framework's pages bind nothing else, so it only marks the exchange done.
void DDP_PostProcessing(CDataExchange* dx);
