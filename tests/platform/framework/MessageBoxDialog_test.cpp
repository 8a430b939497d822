// The message box as a dialog: its lines wrapped to a readable width and kept
// at their breaks, above a centred default OK button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/framework/MessageBoxDialog.h"

namespace {

TEST(DesktopMessageBoxLayout, WrapsLongTextAndKeepsLineBreaks) {
    const DialogTemplate box = MessageBoxTemplate(
        "First line\nword word word word word word word word word word word word word word word word word word "
        "word word word word word word word word word word word word word word word word word word word word");
    std::vector<std::string> lines;
    const DialogItem* ok = nullptr;
    for (const DialogItem& item : box.Items) {
        if (item.Kind == DialogItemKind::StaticText) lines.push_back(item.Text);
        if (item.Kind == DialogItemKind::PushButton) ok = &item;
    }
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "First line");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->Id, IDOK);
    EXPECT_EQ(ok->Text, "OK");
    // Below every line, centred.
    EXPECT_GE(ok->Y, box.Items[lines.size() - 1].Y + 8);
    EXPECT_NEAR(ok->X + ok->Cx / 2, box.Cx / 2, 1);
    EXPECT_NE(box.Style & DS_CENTER, 0u);
}

}  // namespace
