// What the Qt widget's tests share: the art folder, a fresh QApplication for
// each test, the toolbar shown in a window, waiting on Qt's loop, pictures.
#pragma once

#include <gtest/gtest.h>
#include <tessel/qt/TesselWidget.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>

#include "Reference.h"

namespace tessel::test {

const std::string& ArtDir();
void SetArtDir(const std::string& dir);

// Runs Qt's loop until done() holds or timeoutMs have passed; whether it held.
template <class Done>
bool WaitUntil(Done done, int timeoutMs = 3000);

// Delivers what is posted (queued reads, paints), a few rounds.
void Settle();

// The button with the keyboard focus, "" for none.
std::string FocusedButton();

// The widget's pixels as 0x00RRGGBB (its grab: what it paints).
Pixels WidgetPixels(QWidget& widget);
// Empty when equal, else the first difference.
std::string Difference(const Pixels& shown, const Pixels& expected);

// Each test has its application of its own, so that the shared host starts
// afresh (it ends with the application).
class QtTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A 300 x 100 window at (100, 100) on the screen with the tests' toolbar
    // at (20, 30) in it.
    struct Shown {
        std::unique_ptr<QWidget> Window;
        tessel::TesselWidget* Bar = nullptr;
    };
    Shown ShowToolbar(QPoint windowAt = {100, 100});
    // A line edit just before the toolbar in the window's Tab chain, focused
    // in the window made active: Tab from it enters the toolbar.
    QLineEdit* FocusBefore(Shown& shown);
    // Ends the application (and with it the shared host) and makes a new one.
    void RestartApplication();

    std::unique_ptr<QApplication> App;
};

template <class Done>
bool WaitUntil(Done done, int timeoutMs) {
    for (int waited = 0; !done(); waited += 5) {
        if (waited >= timeoutMs) return false;
        QTest::qWait(5);
    }
    return true;
}

}  // namespace tessel::test
